/*
 * Gives SoX's type word for Windows audio; no name counts as a device by its shape.
 */
#include "platform/soxdevice.h"

namespace platform {

const char* soxDeviceType() { return "waveaudio"; }

bool namesDeviceByShape(std::string_view) { return false; }

}  // namespace platform
