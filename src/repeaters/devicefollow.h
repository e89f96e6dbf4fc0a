#pragma once
// Following a device that comes back under another name: the device a launch uses for an
// endpoint that names a remembered device, and remembering the devices launches use.
#include <optional>
#include <string>
#include <vector>

#include "platform/audiodev.h"
#include "repeaters/deviceidentity.h"

namespace ondix {

// Where the device remembered as `name` (direction `direction`) is now, from the system's
// device list; nullopt when nothing is remembered for `name` or the devices cannot be
// listed.
std::optional<FoundDevice> rememberedDeviceNow(const std::string& name,
                                               platform::Direction direction);

// The devices listed under `name` now, in the system's order (several where names are cut
// short, as Windows' MME names are); none when the devices cannot be listed.
std::vector<IdentifiedDevice> devicesNamed(const std::string& name, platform::Direction direction);

// Throws CommandError when `chosen` is not the first of `devices` listed under its name:
// a repeater program opens a device by its name, so it would open that first one.
void checkOpenedByName(const IdentifiedDevice& chosen,
                       const std::vector<IdentifiedDevice>& devices);

// The device a launch of repeater `repeater` (empty when unnamed) uses for endpoint
// `name`: `name` itself unless a device is remembered under it and has moved, which is
// said in one line ("desk: cable1 is now X, the same device (serial S)"). A name several
// devices share with nothing remembered for it is a numbered choice showing their whole
// names (a refusal where no question may be asked); the chosen one, which must be the
// first listed (checkOpenedByName), is remembered. Several devices
// with its identity are a numbered choice (a refusal where no question may be asked);
// nullopt when the choice came back empty. Throws CommandError when `name` now belongs to
// another device and none has the remembered identity, or when the remembered device is
// listed after another of its name.
std::optional<std::string> followDevice(const std::string& name, platform::Direction direction,
                                        const std::string& repeater);

// The device listed first under `name` now (a repeater would open that one); nullopt when
// none is or the devices cannot be listed.
std::optional<IdentifiedDevice> deviceNow(const std::string& name, platform::Direction direction);

// The identity of device `name` as the system lists it now; empty when it has none, is not
// listed, or the devices cannot be listed.
std::string identityNow(const std::string& name, platform::Direction direction);

// Remembers the identity of device `name` when it has one (devicememory.h); a device list
// that cannot be had remembers nothing.
void rememberDevice(const std::string& name, platform::Direction direction);

}  // namespace ondix
