#pragma once
// How urgently SoX repeaters are scheduled: the setting that asks for it, and the words
// `info` says of what a SoX process got.
//   [Global]  SoXPriority = realtime | nice | normal
#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/processscheduling.h"

namespace ondix {

inline constexpr const char* kSoXPrioritySection = "Global";
inline constexpr const char* kSoXPriorityKey = "SoXPriority";

// What new SoX repeaters ask for from the setting's value (any case): "realtime" (also when
// empty or missing) a real-time priority, else a raised nice value, else normal, whichever
// the system grants first; "nice" a raised nice value, else normal; "normal" nothing
// beyond Ondix's own. Throws ValueError naming the setting for any other value.
platform::Scheduling soxScheduling(const std::optional<std::string>& setting);

// The sentence of `info` about a process's scheduling, e.g. "Priority: real-time
// (round-robin 4)." or "Priority: raised (nice -10)."; "" when it is not known.
std::string soxSchedulingText(const std::optional<platform::ProcessScheduling>& got);

}  // namespace ondix
