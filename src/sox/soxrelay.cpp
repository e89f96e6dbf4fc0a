#include "sox/soxrelay.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "corekit/message.h"
#include "corekit/terminal.h"

namespace ondix {

namespace {

// Printing by relay threads passes this gate. At exit the gate is shut under its lock
// before anything that printing uses is destroyed, so a relay thread either finishes its
// line first or prints nothing. The gate itself is never destroyed.
struct Gate {
  std::mutex lock;
  bool open = true;
  std::function<void(const std::string&)> sink;  // empty: lines are printed
};

Gate& gate() {
  static Gate* g = [] {
    // The terminal must outlive the gate's exit handler, so it is made first: objects
    // made earlier are destroyed after handlers registered later.
    corekit::terminal();
    auto* made = new Gate;
    std::atexit([] {
      std::lock_guard<std::mutex> guard(gate().lock);
      gate().open = false;
    });
    return made;
  }();
  return *g;
}

void passOutput(std::unique_ptr<platform::ChildProcess> child) {
  try {
    while (auto line = child->readLine()) {
      Gate& g = gate();
      std::lock_guard<std::mutex> guard(g.lock);
      if (!g.open) continue;
      if (!line->empty() && line->back() == '\r') line->pop_back();
      if (g.sink)
        g.sink(*line);
      else
        corekit::msg(*line);
    }
    child->wait();
  } catch (...) {
    // A relay has no one to report to; the process goes on without it.
  }
}

}  // namespace

RelaySink::RelaySink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> guard(gate().lock);
  previous_ = std::exchange(gate().sink, std::move(sink));
}

RelaySink::~RelaySink() {
  std::lock_guard<std::mutex> guard(gate().lock);
  gate().sink = std::move(previous_);
}

void relayOutput(std::unique_ptr<platform::ChildProcess> child) {
  gate();
  std::thread(passOutput, std::move(child)).detach();
}

}  // namespace ondix
