#pragma once
// Following a device that comes back under another name: the device a launch uses for an
// endpoint that names a remembered device, and remembering the devices launches use.
#include <optional>
#include <string>

#include "platform/audiodev.h"
#include "repeaters/deviceidentity.h"

namespace ondix {

// Where the device remembered as `name` (direction `direction`) is now, from the system's
// device list; nullopt when nothing is remembered for `name` or the devices cannot be
// listed.
std::optional<FoundDevice> rememberedDeviceNow(const std::string& name,
                                               platform::Direction direction);

// The device a launch of repeater `repeater` (empty when unnamed) uses for endpoint
// `name`: `name` itself unless a device is remembered under it and has moved, which is
// said in one line ("desk: cable1 is now X, the same device (serial S)"). Several devices
// with its identity are a numbered choice (a refusal where no question may be asked);
// nullopt when the choice came back empty. Throws CommandError when `name` now belongs to
// another device and none has the remembered identity.
std::optional<std::string> followDevice(const std::string& name, platform::Direction direction,
                                        const std::string& repeater);

// The identity of device `name` as the system lists it now; empty when it has none, is not
// listed, or the devices cannot be listed.
std::string identityNow(const std::string& name, platform::Direction direction);

// Remembers the identity of device `name` when it has one (devicememory.h); a device list
// that cannot be had remembers nothing.
void rememberDevice(const std::string& name, platform::Direction direction);

}  // namespace ondix
