#pragma once
// The device identities Ondix remembers, one place for all repeaters: section Devices of
// the user file, sub-sections Inputs and Outputs, each key a device name as a launch used
// it and its value the device's identity (deviceidentity.h).
#include <string>
#include <vector>

#include "platform/audiodev.h"

namespace ondix {

inline constexpr const char* kDevicesSection = "Devices";

// The identity remembered for device `name` of direction `direction`; empty when none.
std::string rememberedIdentity(const std::string& name, platform::Direction direction);

// Remembers `identity` for `name`, under the user file's lock, when it is not what is
// remembered already (nothing is written then); an empty identity is not remembered.
void rememberIdentity(const std::string& name, platform::Direction direction,
                      const std::string& identity);

struct RememberedDevice {
  platform::Direction direction;
  std::string name;
  std::string identity;
};

// Everything remembered, inputs first, each in the file's order.
std::vector<RememberedDevice> rememberedDevices();

// Forgets device `name` in both directions, under the user file's lock; false when
// nothing was remembered for it.
bool forgetDevice(const std::string& name);

}  // namespace ondix
