#pragma once
// The loop kind's defaults in the configuration:
//
//   [DefaultLoopOptions]   latency = <milliseconds>
#include <string>
#include <vector>

namespace corekit {
class IniSection;
}

namespace ondix {

// The latency that [DefaultLoopOptions] of a configuration tree gives (key `latency`),
// kDefaultLoopLatencyMs without one. Throws failures::ValueError for a key that is no
// loop option or a latency that does not read.
int defaultLoopLatency(const corekit::IniSection& config);

// Stores the latency that option words give ("--latency 40") as the loop defaults of the
// user tree; returns it. Throws as loopLatencyOf does, and for words that give none.
int storeLoopDefaults(corekit::IniSection& user, const std::vector<std::string>& words);

}  // namespace ondix
