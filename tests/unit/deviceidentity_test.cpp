// The identity of an audio device from its server properties, and finding a remembered
// device again among the devices there now.
#include "repeaters/deviceidentity.h"

#include <gtest/gtest.h>

namespace {

using ondix::deviceIdentity;
using ondix::findDevice;
using ondix::IdentifiedDevice;
using ondix::Whereabouts;
using platform::Monitor;
using Properties = std::vector<std::pair<std::string, std::string>>;

// A serial comes before a bus path, a bus path before a Bluetooth address, and a description is
// the last resort. An endpoint id outranks even a serial.
TEST(DeviceIdentity, TheStrongestPropertyPresentIdentifies) {
  struct Case {
    Properties properties;
    Monitor monitor;
    std::string identity;
  };
  // Listed roughly from weakest to strongest, so code that simply took the first usable property
  // would fail. Product also stands before vendor here, while the identity names the vendor first.
  const Properties all = {{"device.description", "USB Audio"},
                          {"device.bus", "usb"},
                          {"device.string", "front:1"},
                          {"api.bluez5.address", "AA:BB:CC:DD:EE:FF"},
                          {"device.bus_path", "pci-0000:00:14.0-usb-0:2:1.0"},
                          {"device.product.id", "0x1234"},
                          {"device.vendor.id", "0x0d8c"},
                          {"device.serial", "Acme_1"}};
  // Vendor and product only add detail to a serial, and each may be missing. The prefix "monitor
  // of " is added only where there is an identity to put it before. A property with an empty value
  // counts as absent, so the empty serial gives way to the port.
  const Case cases[] = {
      {{}, Monitor::No, ""},
      {{}, Monitor::Yes, ""},
      {all, Monitor::No, "serial Acme_1, vendor 0x0d8c, product 0x1234"},
      {all, Monitor::Yes, "monitor of serial Acme_1, vendor 0x0d8c, product 0x1234"},
      {{{"device.serial", "Acme_1"}}, Monitor::No, "serial Acme_1"},
      {{{"device.serial", "Acme_1"}, {"device.product.id", "0x1234"}},
       Monitor::No,
       "serial Acme_1, product 0x1234"},
      // Vendor and product alone name a model, not one device.
      {{{"device.vendor.id", "0x0d8c"}, {"device.product.id", "0x1234"}}, Monitor::No, ""},
      {{{"device.bus_path", "pci-0:2"}, {"api.bluez5.address", "AA:BB"}},
       Monitor::No,
       "port pci-0:2"},
      {{{"device.bus_path", "pci-0:2"}}, Monitor::Yes, "monitor of port pci-0:2"},
      {{{"api.bluez5.address", "AA:BB"}, {"device.description", "Headset"}},
       Monitor::No,
       "Bluetooth AA:BB"},
      {{{"device.bus", "bluetooth"}, {"device.string", "AA:BB"}}, Monitor::No, "Bluetooth AA:BB"},
      // device.string of any other bus is an ALSA device string, no address.
      {{{"device.bus", "usb"}, {"device.string", "front:1"}, {"device.description", "USB Audio"}},
       Monitor::No,
       "description USB Audio"},
      // A description without a bus is a virtual device's: every null sink shares one.
      {{{"device.description", "Null Output"}}, Monitor::No, ""},
      {{{"device.serial", ""}, {"device.bus_path", "pci-0:3"}}, Monitor::No, "port pci-0:3"},
      // Windows: the endpoint id alone, whatever else is given.
      {{{"endpoint.id", "{0.0.0.00000000}.{A}"}}, Monitor::No, "endpoint {0.0.0.00000000}.{A}"},
      {{{"device.serial", "Acme_1"}, {"endpoint.id", "{0.0.1.00000000}.{B}"}},
       Monitor::No,
       "endpoint {0.0.1.00000000}.{B}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identity);
    EXPECT_EQ(deviceIdentity(c.properties, c.monitor), c.identity);
  }
}

// Covers names that do not settle which device is meant. Being present is not enough: the
// remembered device must also be the first one listed under its name, or opening that name reaches
// another device.
TEST(DeviceIdentity, WindowsNamesThatTwoDevicesShare) {
  // MME names are cut at 31 characters: two devices may share one, and a repeater opens
  // the first listed under it.
  const std::string shared = "Speakers (Acme USB Audio Device";
  const std::string renamed = "2- Speakers (Acme USB Audio Dev";
  const std::string a = "endpoint {A}", b = "endpoint {B}";
  struct Case {
    const char* what;
    std::string identity;  // remembered for `shared`
    std::vector<IdentifiedDevice> devices;
    Whereabouts whereabouts;
    std::vector<std::string> names;
  };
  // With {A} remembered, the list {shared, {B}}, {renamed, {A}} gives Moved, since {A} is first
  // under its new name. If {B} also comes first under that new name, the result is Shadowed. The
  // names still tell where the device is listed, so a caller has to check the whereabouts before
  // opening one of them.
  const Case cases[] = {
      {"ours listed first of the two",
       a,
       {{shared, a}, {shared, b}},
       Whereabouts::AsNamed,
       {shared}},
      {"ours listed second", b, {{shared, a}, {shared, b}}, Whereabouts::Shadowed, {shared}},
      {"renamed 2-, the old name now another's",
       a,
       {{shared, b}, {renamed, a}},
       Whereabouts::Moved,
       {renamed}},
      {"renamed to a name another device comes first with",
       a,
       {{renamed, b}, {renamed, a}, {shared, "endpoint {C}"}},
       Whereabouts::Shadowed,
       {renamed}},
      {"nothing remembered: the name is there",
       "",
       {{shared, a}, {shared, b}},
       Whereabouts::AsNamed,
       {shared}},
      {"ours gone, the name another's", a, {{shared, b}}, Whereabouts::Replaced, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto found = findDevice(shared, c.identity, c.devices);
    EXPECT_EQ(found.whereabouts, c.whereabouts);
    EXPECT_EQ(found.names, c.names);
  }
  // The full name is added in brackets after the short one, which tells apart two devices whose
  // short names are equal. Without a full name the short one stands alone.
  EXPECT_EQ(ondix::shownName({shared, a, shared + " Rear)"}), shared + " [" + shared + " Rear)]");
  EXPECT_EQ(ondix::shownName({"Line 1", a, ""}), "Line 1");
}

// Covers the order of the decision: the remembered identity is looked for first, and the name
// counts only when that search finds nothing.
TEST(DeviceIdentity, FindsTheRememberedDeviceAgain) {
  const std::string serial = "serial Acme_1";
  struct Case {
    const char* what;
    // When this is empty, only the name is compared. A device under another name is then Gone,
    // even if it is the same hardware, because there is nothing to recognise it by.
    std::string identity;  // remembered for "cable1"
    std::vector<IdentifiedDevice> devices;
    Whereabouts whereabouts;
    std::vector<std::string> names;
  };
  // Replaced and Gone differ in whether the old name is still listed: with a different identity
  // behind it the result is Replaced, and without the name it is Gone. A device of that name
  // without an identity cannot be disproved, so it passes as AsNamed, unless the remembered
  // identity turns up elsewhere; then {"cable1", ""}, {"x", serial} gives Moved to "x". Ambiguous
  // is the reverse of a shared name: one identity under the two names "a" and "c".
  const Case cases[] = {
      {"nothing remembered, name there",
       "",
       {{"cable1", serial}},
       Whereabouts::AsNamed,
       {"cable1"}},
      {"nothing remembered, name gone", "", {{"cable1.2", serial}}, Whereabouts::Gone, {}},
      {"there as named",
       serial,
       {{"other", serial + "x"}, {"cable1", serial}},
       Whereabouts::AsNamed,
       {"cable1"}},
      {"back under another name",
       serial,
       {{"sink9", ""}, {"cable1.2", serial}},
       Whereabouts::Moved,
       {"cable1.2"}},
      {"two devices share the identity",
       serial,
       {{"a", serial}, {"b", "port x"}, {"c", serial}},
       Whereabouts::Ambiguous,
       {"a", "c"}},
      {"the name taken by another device, ours elsewhere",
       serial,
       {{"cable1", "serial Acme_2"}, {"cable1.2", serial}},
       Whereabouts::Moved,
       {"cable1.2"}},
      {"the name taken by another device, ours gone",
       serial,
       {{"cable1", "serial Acme_2"}},
       Whereabouts::Replaced,
       {}},
      {"the name held by a device without identity",
       serial,
       {{"cable1", ""}},
       Whereabouts::AsNamed,
       {"cable1"}},
      {"a device without identity is not ours elsewhere",
       serial,
       {{"cable1", ""}, {"x", serial}},
       Whereabouts::Moved,
       {"x"}},
      {"neither name nor identity", serial, {{"cable2", "serial Acme_2"}}, Whereabouts::Gone, {}},
      {"no devices", serial, {}, Whereabouts::Gone, {}},
      // An identity is a whole text: a monitor is not its sink, a prefix is not enough.
      {"monitor apart from its sink",
       serial,
       {{"cable1.monitor", "monitor of " + serial}},
       Whereabouts::Gone,
       {}},
      {"names compare letter for letter", serial, {{"Cable1", "port y"}}, Whereabouts::Gone, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto found = findDevice("cable1", c.identity, c.devices);
    EXPECT_EQ(found.whereabouts, c.whereabouts);
    // For an ambiguous result this compares all candidates in the order of the device list. For
    // Gone and Replaced it makes sure that no name is offered.
    EXPECT_EQ(found.names, c.names);
  }
}

}  // namespace
