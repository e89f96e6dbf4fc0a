// SoX installation rules on Linux and other POSIX systems.
#include <filesystem>

#include "platform/process.h"
#include "platform/soxinstall.h"
#include "platform/system.h"

namespace platform {

const char* soxProgramName() { return "sox"; }

// With no roots to search, finding SoX is left to soxFallbackFolder or a setting.
std::vector<std::string> soxSearchRoots() { return {}; }

// The application's folder plays no part: /usr/bin/sox found on PATH gives /usr/bin.
std::string soxFallbackFolder(const std::string&) {
  std::string found = findOnPath(soxProgramName());
  if (found.empty()) return {};
  return fromPath(toPath(found).parent_path());
}

DeviceNameShape deviceNameShape() { return DeviceNameShape::MayLookLikeFile; }

std::string deviceChoiceName(Direction direction) {
  // Every direction but Input gets the sink's wording.
  return direction == Direction::Input ? "PulseAudio source" : "PulseAudio sink";
}

}  // namespace platform
