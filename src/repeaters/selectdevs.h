#pragma once
// Choosing a launch's source and destination among the system's devices.
#include <optional>
#include <string>

#include "repeaters/repeater.h"

namespace ondix {

enum class NonDeviceEndpoints { Allowed, NotAllowed };

struct ChosenDevices {
  std::string source;
  std::string destination;
};

// Chooses the source among the context's input devices and the destination among its
// output devices. A spec is translated by the context's short-name rule and matched by
// containment, letter case ignored; one match is taken at once, several are offered as
// a numbered choice. When allowed, a non-device endpoint (file, pipe, "-d", ...) is kept
// as typed, unless on this system it equals a device name of its direction. Throws
// CommandError "No matches found" or "No option selected"; nullopt when a choice came
// back empty.
std::optional<ChosenDevices> selectDevs(const std::string& sourceSpec,
                                        const std::string& destinationSpec,
                                        const DeviceSource& context, NonDeviceEndpoints nonDevice);

}  // namespace ondix
