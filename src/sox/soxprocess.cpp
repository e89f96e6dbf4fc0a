#include "sox/soxprocess.h"

#include "appinfo.h"
#include "platform/soxinstall.h"

namespace ondix {

std::string soxMarkerNeedle() { return std::string("--comment=") + kProgramName + "|"; }

std::vector<platform::ProcessInfo> findMarkedSoXProcesses() {
  return platform::findProcesses(platform::soxProgramName(), soxMarkerNeedle());
}

std::optional<platform::ProcessInfo> findSoXProcessById(int pid) {
  return platform::findProcessById(pid);
}

}  // namespace ondix
