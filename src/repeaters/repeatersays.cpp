#include "repeaters/repeatersays.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "corekit/message.h"
#include "corekit/terminal.h"

namespace ondix {

namespace {

// Lines pass this gate. At exit the gate is shut under its lock before anything that
// printing uses is destroyed, so a relay thread either finishes its line first or prints
// nothing. The gate itself is never destroyed.
struct Gate {
  std::mutex lock;
  bool open = true;
  RepeaterSaysSink::Sink sink;  // empty: lines are printed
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

}  // namespace

void prepareRepeaterSays() { gate(); }

void repeaterSays(const std::string& who, const std::string& line) {
  Gate& g = gate();
  std::lock_guard<std::mutex> guard(g.lock);
  if (!g.open) return;
  if (g.sink)
    g.sink(who, line);
  else
    corekit::msg(line);
}

RepeaterSaysSink::RepeaterSaysSink(Sink sink) {
  std::lock_guard<std::mutex> guard(gate().lock);
  previous_ = std::exchange(gate().sink, std::move(sink));
}

RepeaterSaysSink::~RepeaterSaysSink() {
  std::lock_guard<std::mutex> guard(gate().lock);
  gate().sink = std::move(previous_);
}

}  // namespace ondix
