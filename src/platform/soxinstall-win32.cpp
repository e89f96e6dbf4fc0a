// SoX installation rules on Windows.
#include "platform/soxinstall.h"

namespace platform {

const char* soxProgramName() { return "sox.exe"; }

std::vector<std::string> soxSearchRoots() {
  return {"C:\\Program Files", "C:\\Program Files (x86)"};
}

std::string soxFallbackFolder(const std::string& appFolder) {
  // Gives a relative path, and must come first because back() needs a non-empty string.
  if (appFolder.empty()) return "sox_win";
  char last = appFolder.back();
  return appFolder + (last == '\\' || last == '/' ? "" : "\\") + "sox_win";
}

DeviceNameShape deviceNameShape() { return DeviceNameShape::Plain; }

std::string deviceChoiceName(Direction direction) {
  return direction == Direction::Input ? "WaveIn Device" : "WaveOut Device";
}

}  // namespace platform
