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
// as typed; where device names may look like file names (PulseAudio names hold dots), a
// spec shaped like a file name is a device when a device name of its direction contains
// it, and a file when none does or the devices cannot be listed. For any other spec a
// failure to list the devices stays a failure. Throws
// CommandError "No matches found" or "No option selected"; nullopt when a choice came
// back empty.
std::optional<ChosenDevices> selectDevs(const std::string& sourceSpec,
                                        const std::string& destinationSpec,
                                        const DeviceSource& context, NonDeviceEndpoints nonDevice);

}  // namespace ondix
