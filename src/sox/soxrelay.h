#pragma once
// Passing a SoX process's output on to the user while the program runs.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

namespace ondix {

// The output of a process just started, held back while the launch waits to see whether
// the process keeps running: then either passed on, or taken as the reason why it ended.
class LaunchOutput {
 public:
  virtual ~LaunchOutput() = default;
  // Prints the lines held so far, each as one message, and every later line as it
  // arrives.
  virtual void release() = 0;
  // Waits until the output and the process have ended, at most `wait`, and gives the lines
  // held, or when the process ended without a word, one line that gives its exit status;
  // nothing of the output is printed then or later.
  virtual std::vector<std::string> take(std::chrono::milliseconds wait) = 0;
};

// Starts a detached thread that reads each output line of `child` (without a trailing
// carriage return) and holds it until release or take, then waits for the process to end.
// The thread never keeps the program alive, and once the program has begun to exit it
// prints nothing more.
std::shared_ptr<LaunchOutput> relayOutput(std::unique_ptr<platform::ChildProcess> child);

}  // namespace ondix
