#include "platform/soxdevice.h"

namespace platform {

const char* soxDeviceType() { return "waveaudio"; }

}  // namespace platform
