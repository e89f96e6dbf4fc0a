#pragma once
// The folder that holds the SoX program, as a launch resolves it.
#include <string>
#include <vector>

namespace corekit {
class Conf;
}

namespace ondix {

// The SoX installations under the roots: the sub-folders whose name contains "sox" (any
// case) and that hold an entry named `programName`, as full paths, sorted stably by their
// last component in ordinal order. A root that cannot be read gives none.
std::vector<std::string> findSoXInstances(const std::vector<std::string>& roots,
                                          const std::string& programName);

// The SoX folder by the rules, without remembering it: Global/SoXPath when present and not
// empty (not tested further); else the last installation found under the system's search
// roots; else the system's fallback folder. Empty when none of these gives one.
std::string resolveSoXFolder(const corekit::Conf& conf);

// The SoX folder of this run: resolved at the first call and kept for the rest of the run.
// Throws IOError when no folder can be found.
std::string soxFolder();

}  // namespace ondix
