/*
 * Gives SoX's type word for PulseAudio and recognises monitor source names.
 */
#include <sys/stat.h>

#include <string>

#include "platform/soxdevice.h"

namespace platform {

const char* soxDeviceType() { return "pulseaudio"; }

bool namesDeviceByShape(std::string_view name) {
  struct stat st;
  // The bare suffix, 8 characters, does not count, nor does an existing file's name.
  return name.size() > 8 && name.ends_with(".monitor") && stat(std::string(name).c_str(), &st) != 0;
}

}  // namespace platform
