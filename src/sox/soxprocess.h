#pragma once
// Finding Ondix's own SoX processes in the system's process table.
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace ondix {

// The text every marked SoX command line holds: "--comment=" + program name + "|".
std::string soxMarkerNeedle();

// The running SoX processes whose command line carries this program's marker, in table order.
std::vector<platform::ProcessInfo> findMarkedSoXProcesses();

// The SoX process with this id, when it still runs.
std::optional<platform::ProcessInfo> findSoXProcessById(int pid);

}  // namespace ondix
