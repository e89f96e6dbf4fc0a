/*
 * Waits for a child's end with a blocking waitpid, in the caller or on a detached thread.
 */
#include "platform/childreaper-posix.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace platform {

std::optional<int> waitForChildStatus(pid_t pid) {
  int status = 0;
  for (;;) {
    // Without WUNTRACED, a stopped child does not end the wait.
    if (waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return std::nullopt;
  }
}

void reapWhenEnded(pid_t pid) {
  std::thread([pid] { waitForChildStatus(pid); }).detach();
}

}  // namespace platform
