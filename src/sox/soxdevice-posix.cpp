#include <sys/stat.h>

#include <string>

#include "sox/soxdevice.h"

namespace ondix {

const char* soxDeviceType() { return "pulseaudio"; }

bool namesDeviceByShape(std::string_view name) {
  struct stat st;
  return name.size() > 8 && name.ends_with(".monitor") && stat(std::string(name).c_str(), &st) != 0;
}

}  // namespace ondix
