/*
 * Lists the remembered devices with their identity and present place, or forgets those named.
 * Without words, the handler walks the remembered devices and looks each one up by name and
 * direction to describe where it is now. With "forget", it drops the named devices one after
 * another and reports each.
 */
#include "commands/devicescommand.h"

#include <vector>

#include "corekit/argsplit.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "repeaters/devicefollow.h"
#include "repeaters/devicememory.h"

namespace ondix {

namespace {

// Where a remembered device is now, in a few words.
std::string whereNow(const RememberedDevice& device) {
  // No result at all reads "not listed", which is kept apart from Gone, a result that was found
  // and says "gone".
  auto found = rememberedDeviceNow(device.name, device.direction);
  if (!found) return "not listed";
  // Gone leaves the switch for the return below. Moved and Shadowed use the first name found, so
  // names must not be empty for them; Ambiguous gives only the count, such as "2 devices".
  switch (found->whereabouts) {
    case Whereabouts::AsNamed: return "here";
    case Whereabouts::Moved: return "now " + found->names.front();
    case Whereabouts::Ambiguous: return std::to_string(found->names.size()) + " devices";
    case Whereabouts::Replaced: return "gone, its name taken by another device";
    case Whereabouts::Shadowed:
      return "listed as " + found->names.front() + ", after another device of that name";
    case Whereabouts::Gone: break;
  }
  return "gone";
}

void show() {
  std::vector<RememberedDevice> all = rememberedDevices();
  if (all.empty()) {
    corekit::msg("No devices remembered.");
    return;
  }
  corekit::msg("Remembered devices (" + std::to_string(all.size()) + "):");
  // "input" is padded with one more blank than "output", so the names line up in a column. A moved
  // device's line ends like "; now Desk Mic".
  for (const auto& device : all)
    corekit::msg(
        "    " +
        std::string(device.direction == platform::Direction::Input ? "input  " : "output ") +
        device.name + ": " + device.identity + "; " + whereNow(device));
}

}  // namespace

corekit::CommandResult do_devices(RepeaterShell&, const std::string& args) {
  std::vector<std::string> words = corekit::splitArgs(args);
  if (words.empty()) {
    show();
    return {};
  }
  // "forget" must be typed in lower case and needs at least one name; there is no form that
  // forgets all devices at once.
  if (words.front() != "forget" || words.size() < 2)
    throw corekit::SyntaxError("devices [forget NAME...]");
  // Each name takes effect before the next is tried. With "forget A B C" and B unknown, A is
  // forgotten and reported, B raises the error, and C is not reached.
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!forgetDevice(words[i])) throw corekit::CommandError("No device remembered as " + words[i]);
    corekit::msg("Forgot " + words[i]);
  }
  return {};
}

// The text promises exact names because the typed word goes to forgetDevice unchanged, with no
// search for parts of a name as in delete.
const char* const kDevicesHelp =
    "Show the devices Ondix remembers, or forget some: devices [forget NAME...].\n"
    "When a repeater is launched on a device, Ondix remembers what identifies the device "
    "(its serial, port or Bluetooth address; on Windows its endpoint id), so that a launch, apply "
    "or watch finds it "
    "again when it comes back under another name.\n"
    "Without arguments, lists each remembered device name with its identity and where it "
    "is now.\n"
    "With forget, forgets the devices of those exact names: a launch then takes whatever "
    "device holds the name.";

}  // namespace ondix
