/*
 * Finds processes by SoX's program name together with the marker text in their command lines, or
 * by process id alone.
 */
#include "sox/soxprocess.h"

#include "sox/soxinstall.h"
#include "sox/soxoptions.h"

namespace ondix {

std::string soxMarkerNeedle() {
  return std::string(kMarkerPrefix) + std::string(SoXOptions::appname) + "|";
}

std::vector<platform::ProcessInfo> findMarkedSoXProcesses() {
  return platform::findProcesses(soxProgramName(), soxMarkerNeedle());
}

std::optional<platform::ProcessInfo> findSoXProcessById(int pid) {
  return platform::findProcessById(pid);
}

}  // namespace ondix
