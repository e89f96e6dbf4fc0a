/*
 * Reads the default loop latency from a configuration tree and stores a new one in a user tree,
 * under the same section and key both ways.
 */
#include "loop/loopdefaults.h"

#include "corekit/inifile.h"
#include "failures/failures.h"
#include "loop/loopoptions.h"
#include "repeaters/typewords.h"

namespace ondix {

namespace {

constexpr const char* kLatencyKey = "latency";

}  // namespace

int defaultLoopLatency(const corekit::IniSection& config) {
  const corekit::IniSection* section = config.section(defaultsSection("Loop"));
  if (!section) return kDefaultLoopLatencyMs;
  int latency = kDefaultLoopLatencyMs;
  for (const auto& [key, value] : section->items()) {
    // A misspelt key fails here instead of quietly leaving the built-in latency in force.
    if (key != kLatencyKey)
      throw failures::ValueError("[" + defaultsSection("Loop") + "] " + key +
                                 " is no loop option (a loop takes latency)");
    try {
      latency = parseLoopLatency(value);
    } catch (const failures::ValueError& e) {
      // The parser is given the value alone, so the section and key are put in front here.
      throw failures::ValueError("[" + defaultsSection("Loop") + "] " + key + " = " + value + ": " +
                                 e.what());
    }
  }
  return latency;
}

int storeLoopDefaults(corekit::IniSection& user, const std::vector<std::string>& words) {
  std::optional<int> latency = loopLatencyOf(words);
  // Checked before setdefault, so refused words leave the tree unchanged.
  if (!latency)
    throw failures::ValueError("Loop defaults take --latency MS (defaults Loop --latency 40)");
  user.setdefault(defaultsSection("Loop")).set(kLatencyKey, std::to_string(*latency));
  return *latency;
}

}  // namespace ondix
