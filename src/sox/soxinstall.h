#pragma once
// Where the SoX program lives on this system.
#include <string>
#include <vector>

namespace ondix {

// The SoX program's file name: "sox.exe" on Windows, "sox" elsewhere.
const char* soxProgramName();

// The folders whose sub-folders are searched for SoX installations: the two program
// folders on Windows; none elsewhere.
std::vector<std::string> soxSearchRoots();

// The SoX folder used when neither a setting nor the search gives one: Windows, the
// folder "sox_win" in `appFolder` (not tested for existence); elsewhere, the folder of
// "sox" found on PATH, or empty when there is none.
std::string soxFallbackFolder(const std::string& appFolder);

}  // namespace ondix
