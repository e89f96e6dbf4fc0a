#include "platform/soxdevice.h"

namespace platform {

const char* soxDeviceType() { return "pulseaudio"; }

}  // namespace platform
