/*
 * Turns the priority setting into the scheduling to ask for, and the scheduling a process has into
 * a sentence for the user. The two directions share nothing: the sentence comes from the process's
 * state, not from the setting, so it shows what was granted.
 */
#include "sox/soxpriority.h"

#include "corekit/casefold.h"
#include "corekit/errors.h"

namespace ondix {

platform::Scheduling soxScheduling(const std::optional<std::string>& setting) {
  std::string word = corekit::casefold(setting.value_or(""));
  if (word.empty() || word == "realtime") return platform::Scheduling::Realtime;
  if (word == "nice") return platform::Scheduling::Raised;
  if (word == "normal") return platform::Scheduling::Normal;
  // The word is not empty here, so the setting holds a value and may be dereferenced. The message
  // quotes it as typed, not case-folded.
  throw corekit::ValueError(std::string(kSoXPriorityKey) + " in section " + kSoXPrioritySection +
                            " must be realtime, nice or normal, not \"" + *setting + "\"");
}

std::string soxSchedulingText(const std::optional<platform::ProcessScheduling>& got) {
  if (!got) return "";
  using P = platform::ProcessScheduling::Policy;
  std::string nice = "nice " + std::to_string(got->nice);
  std::string what;
  switch (got->policy) {
    case P::RoundRobin:
      what = "real-time (round-robin " + std::to_string(got->realtimePriority) + ")";
      break;
    case P::Fifo:
      what = "real-time (first-in first-out " + std::to_string(got->realtimePriority) + ")";
      break;
    case P::Deadline: what = "real-time (deadline)"; break;
    case P::Batch: what = "batch (" + nice + ")"; break;
    case P::Idle: what = "idle"; break;
    case P::Unknown: what = "an unknown policy (" + nice + ")"; break;
    case P::Normal:
      // A lower nice value is more urgent: -10 gives "raised (nice -10)", 5 gives "lowered (nice
      // 5)" and 0 gives "normal (nice 0)".
      what = got->nice < 0   ? "raised (" + nice + ")"
             : got->nice > 0 ? "lowered (" + nice + ")"
                             : "normal (" + nice + ")";
      break;
  }
  return "Priority: " + what + ".";
}

}  // namespace ondix
