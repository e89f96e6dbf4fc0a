#pragma once
// Choosing a launch's source and destination among the system's devices.
#include <functional>
#include <optional>
#include <string>

#include "repeaters/repeater.h"

namespace ondix {

// How a kind reads one endpoint: a device; a device when a device name contains it, else
// kept as typed (a file name where device names may look like file names); or kept as
// typed (a file, a pipe, ...).
enum class EndpointShape { Device, DeviceElseKept, Kept };
// A kind's rule for its endpoints; an empty rule makes every endpoint a device.
using EndpointRule = std::function<EndpointShape(const std::string& spec)>;

struct ChosenDevices {
  std::string source;
  std::string destination;
};

// Chooses the source among the context's input devices and the destination among its
// output devices. A spec is translated by the context's short-name rule and matched by
// containment, letter case ignored; one match is taken at once, several are offered as
// a numbered choice. An endpoint that `rule` keeps is kept as typed; one it reads as
// DeviceElseKept is kept when no device name of its direction contains it or the devices
// cannot be listed. For any other spec a failure to list the devices stays a failure.
// A spec that is exactly the name of a device remembered with its identity follows that
// device to its name now (devicefollow.h, saying so for repeater `repeater`); a device
// chosen from the lists has its identity remembered.
// Throws CommandError "No matches found" or "No option selected"; nullopt when a choice
// came back empty.
std::optional<ChosenDevices> selectDevs(const std::string& sourceSpec,
                                        const std::string& destinationSpec,
                                        const DeviceLister& context, const EndpointRule& rule = {},
                                        const std::string& repeater = {});

}  // namespace ondix
