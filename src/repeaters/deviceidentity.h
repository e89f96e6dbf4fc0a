#pragma once
// What identifies an audio device across replugs, renames and profile switches, and the
// rule that finds a remembered device again among the devices there now.
#include <string>
#include <utility>
#include <vector>

#include "platform/audiodev.h"

namespace ondix {

// The identity of a device from its server properties, the strongest kind present:
// "endpoint E" (the Windows endpoint id, platform::kEndpointIdProperty),
// "serial S, vendor V, product P" (device.serial, with the vendor and product ids when
// given), "port P" (device.bus_path), "Bluetooth A" (api.bluez5.address, or device.string
// of a device on the bluetooth bus), "description D" (device.description of a device on a
// bus); a monitor's is "monitor of " and its sink's. Empty when none is there: such a
// device is known by its name alone.
std::string deviceIdentity(const std::vector<std::pair<std::string, std::string>>& properties,
                           platform::Monitor monitor = platform::Monitor::No);

// A device there now: its name, identity (empty when none) and whole name where the system
// cuts its name short (empty otherwise).
struct IdentifiedDevice {
  std::string name;
  std::string identity;
  std::string fullName;
};

// How a device is shown where the user tells devices apart: its name, and its whole name
// in brackets where the name is cut short ("Speakers (Acme USB Audio Device [Speakers
// (Acme USB Audio Device Rear)]").
std::string shownName(const IdentifiedDevice& device);

// Where a device remembered under a name with an identity is now: as named (the name is
// there with that identity, or nothing else is known); moved (gone from the name, or the
// name now belongs to another device, and exactly one device has the identity);
// ambiguous (several have it); replaced (the name belongs to another device and none has
// the identity); shadowed (the one device with the identity shares its name with another
// listed before it, which a launch by that name would open: Windows' MME names, cut at 31
// characters, can be shared); gone (neither the name nor the identity is there).
enum class Whereabouts { AsNamed, Moved, Ambiguous, Replaced, Shadowed, Gone };

struct FoundDevice {
  Whereabouts whereabouts;
  std::vector<std::string> names;  // the one device for AsNamed and Moved, the candidates
                                   // for Ambiguous, the name shared for Shadowed, none
                                   // otherwise
};

// Finds the device remembered as `name` with identity `identity` (empty: unknown) among
// `devices`. A device named `name` that has no identity is taken as named unless another
// device has the identity.
FoundDevice findDevice(const std::string& name, const std::string& identity,
                       const std::vector<IdentifiedDevice>& devices);

}  // namespace ondix
