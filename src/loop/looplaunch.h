#pragma once
// Loop repeaters from launch lines and from saved entries, and their defaults:
//
//   [DefaultLoopOptions]   latency = <milliseconds>
//   [Repeaters] [[name]]   Type = Loop, Input = <source>, Output = <sink>, Options = --latency N
#include <optional>
#include <string>
#include <vector>

#include "repeaters/launchline.h"

namespace corekit {
class IniSection;
}

namespace ondix {

class LoopRepeaterKind;

// The latency that [DefaultLoopOptions] of a configuration tree gives (key `latency`),
// kDefaultLoopLatencyMs without one. Throws failures::ValueError for a key that is no
// loop option or a latency that does not read.
int defaultLoopLatency(const corekit::IniSection& config);

// A new loop from a line: source and sink chosen among the server's sources and sinks as
// for SoX (partial names, monitors, a numbered choice; all offered when the line gives
// none), the line's latency or else `defaultLatencyMs`. A name saves it in section
// Repeaters of the user file. A line with other words than endpoints, options and name
// is refused: a loop has no effects.
void launchLoopLine(const LoopRepeaterKind& kind, const LaunchLine& line, int defaultLatencyMs);

// A saved loop: its devices as saved, its saved latency, unless `temporaryOptions` gives
// another.
void launchSavedLoop(const LoopRepeaterKind& kind, const std::string& name,
                     const corekit::IniSection& entry,
                     const std::vector<std::string>& temporaryOptions);

}  // namespace ondix
