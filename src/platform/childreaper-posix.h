#pragma once
// Waiting for child processes, the one copy for every way this system starts programs.
#include <sys/types.h>

#include <optional>

namespace platform {

// The raw wait status of child `pid` once it has ended, waiting through interrupted
// calls; nullopt when it cannot be waited for (errno says why).
std::optional<int> waitForChildStatus(pid_t pid);

// Reaps child `pid` on a background thread when it ends, so that it leaves no zombie. The
// thread holds nothing but the id, so it is safe at program exit.
void reapWhenEnded(pid_t pid);

}  // namespace platform
