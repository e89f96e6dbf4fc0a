#include "platform/deviceclocks.h"

namespace platform {

// Windows' devices are not followed: winmm tells no device's position against the clock.
struct DeviceClocks::State {};

DeviceClocks::DeviceClocks() = default;
DeviceClocks::~DeviceClocks() = default;

void DeviceClocks::read() {}

std::optional<double> DeviceClocks::ppm(Direction, const std::string&) { return std::nullopt; }

}  // namespace platform
