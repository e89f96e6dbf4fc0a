#pragma once
// What identifies an audio device across replugs, renames and profile switches, and the
// rule that finds a remembered device again among the devices there now.
#include <string>
#include <utility>
#include <vector>

#include "platform/audiodev.h"

namespace ondix {

// The identity of a device from its server properties, the strongest kind present:
// "serial S, vendor V, product P" (device.serial, with the vendor and product ids when
// given), "port P" (device.bus_path), "Bluetooth A" (api.bluez5.address, or device.string
// of a device on the bluetooth bus), "description D" (device.description of a device on a
// bus); a monitor's is "monitor of " and its sink's. Empty when none is there: such a
// device is known by its name alone.
std::string deviceIdentity(const std::vector<std::pair<std::string, std::string>>& properties,
                           platform::Monitor monitor = platform::Monitor::No);

// A device there now: its name and identity (empty when none).
struct IdentifiedDevice {
  std::string name;
  std::string identity;
};

// Where a device remembered under a name with an identity is now: as named (the name is
// there with that identity, or nothing else is known); moved (gone from the name, or the
// name now belongs to another device, and exactly one device has the identity);
// ambiguous (several have it); replaced (the name belongs to another device and none has
// the identity); gone (neither the name nor the identity is there).
enum class Whereabouts { AsNamed, Moved, Ambiguous, Replaced, Gone };

struct FoundDevice {
  Whereabouts whereabouts;
  std::vector<std::string> names;  // the one device for AsNamed and Moved, the candidates
                                   // for Ambiguous, none otherwise
};

// Finds the device remembered as `name` with identity `identity` (empty: unknown) among
// `devices`. A device named `name` that has no identity is taken as named unless another
// device has the identity.
FoundDevice findDevice(const std::string& name, const std::string& identity,
                       const std::vector<IdentifiedDevice>& devices);

}  // namespace ondix
