// Ending a process in one call, the same on both systems: ask, then await.
#include "platform/process.h"

#include <algorithm>
#include <chrono>

namespace platform {

bool terminateProcess(int pid, int graceMilliseconds) {
  if (!requestProcessEnd(pid)) return false;
  awaitProcessEnd(pid, std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(std::max(graceMilliseconds, 0)));
  return true;
}

}  // namespace platform
