#pragma once
// How a running process is scheduled, read back from the system.
#include <optional>
#include <string_view>

namespace platform {

struct ProcessScheduling {
  enum class Policy { Normal, Batch, Idle, RoundRobin, Fifo, Deadline, Unknown };
  Policy policy = Policy::Normal;
  int realtimePriority = 0;  // 1 to 99 under RoundRobin and Fifo, else 0
  int nice = 0;              // -20 to 19
};

// The scheduling in the text of a Linux /proc/PID/stat (the command name in parentheses
// may hold anything, blanks and parentheses too); nullopt when the text has not its shape.
std::optional<ProcessScheduling> parseProcessStat(std::string_view stat);

// The real-time priority a child asks for (below the sound server's own, 5), lowered to
// the soft RLIMIT_RTPRIO `limit` where that grants less but some (unlimited: nullopt).
int realtimePriorityAsked(std::optional<unsigned long> limit);

// The nice value a child asks for (-10, above the sound server's own -11), raised to what
// the soft RLIMIT_NICE `limit` grants (down to 20 - limit) where that is less but some.
int raisedNiceAsked(std::optional<unsigned long> limit);

// The scheduling of the process `pid` (its main thread); nullopt when it is gone or the
// system does not tell (Windows).
std::optional<ProcessScheduling> processScheduling(int pid);

}  // namespace platform
