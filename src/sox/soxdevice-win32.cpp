#include "sox/soxdevice.h"

namespace ondix {

const char* soxDeviceType() { return "waveaudio"; }

bool namesDeviceByShape(std::string_view) { return false; }

}  // namespace ondix
