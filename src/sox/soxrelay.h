#pragma once
// Passing a SoX process's output on to the user while the program runs.
#include <functional>
#include <memory>
#include <string>

#include "platform/process.h"

namespace ondix {

// Starts a detached thread that prints each output line of `child` as one message as it
// arrives, then waits for the process to end. The thread never keeps the program alive,
// and once the program has begun to exit it prints nothing more.
void relayOutput(std::unique_ptr<platform::ChildProcess> child);

// While it lives, relayed lines (a carriage return at the end removed) go to `sink`
// instead of being printed as messages; the one made before comes back when it ends.
// `sink` is called from the relay threads, one line at a time.
class RelaySink {
 public:
  explicit RelaySink(std::function<void(const std::string&)> sink);
  ~RelaySink();
  RelaySink(const RelaySink&) = delete;
  RelaySink& operator=(const RelaySink&) = delete;

 private:
  std::function<void(const std::string&)> previous_;
};

}  // namespace ondix
