// SoX installation rules on Windows.
#include "sox/soxinstall.h"

namespace ondix {

const char* soxProgramName() { return "sox.exe"; }

std::vector<std::string> soxSearchRoots() {
  return {"C:\\Program Files", "C:\\Program Files (x86)"};
}

// With no application folder the result is a relative path. A separator is added only where
// missing: "C:\App" and "C:\App\" both give "C:\App\sox_win".
std::string soxFallbackFolder(const std::string& appFolder) {
  if (appFolder.empty()) return "sox_win";
  char last = appFolder.back();
  return appFolder + (last == '\\' || last == '/' ? "" : "\\") + "sox_win";
}

}  // namespace ondix
