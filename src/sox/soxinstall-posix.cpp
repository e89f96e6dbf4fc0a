// SoX installation rules on Linux and other POSIX systems.
#include <filesystem>

#include "platform/process.h"
#include "platform/system.h"
#include "sox/soxinstall.h"

namespace ondix {

const char* soxProgramName() { return "sox"; }

std::vector<std::string> soxSearchRoots() { return {}; }

std::string soxFallbackFolder(const std::string&) {
  std::string found = platform::findOnPath(soxProgramName());
  if (found.empty()) return {};
  return platform::fromPath(platform::toPath(found).parent_path());
}

}  // namespace ondix
