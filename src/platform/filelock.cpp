// The waiting and the messages of FileLock, shared by both systems.
#include "platform/filelock.h"

#include <algorithm>
#include <sstream>
#include <thread>

#include "failures/failures.h"
#include "platform/filelockwait.h"

namespace platform {

namespace {

// Polls a caller-supplied tryLock until it succeeds or the patience runs out, then reports the
// wait in seconds, so 1500 ms reads "1.5 s". Exceptions from either callback pass straight through
// to the caller.
std::string seconds(std::chrono::milliseconds patience) {
  std::ostringstream text;
  text << static_cast<double>(patience.count()) / 1000.0 << " s";
  return text.str();
}

}  // namespace

void waitForLock(const std::string& path, std::chrono::milliseconds patience,
                 const std::function<void()>& whileWaiting, const std::function<bool()>& tryLock) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + patience;
  std::chrono::milliseconds pause(5);
  // The try comes before the deadline check, so even zero patience gets one attempt.
  while (!tryLock()) {
    if (Clock::now() >= deadline)
      throw failures::IOError("the lock file " + path +
                              " is held by another process; gave up after " + seconds(patience));
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(pause);
    // Pauses run 5, 10, 20, 40, then 50 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace platform
