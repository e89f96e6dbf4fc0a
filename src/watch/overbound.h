#pragma once
// The rule by which watch relaunches a repeater whose delay has grown over its bound: the
// delay must read over the bound in every reading for a while, and in a few readings at
// least, so that one late reading (a burst of load, a server that answered late) restarts
// nothing.
#include <chrono>
#include <optional>

#include "watch/backoff.h"

namespace ondix::watch {

// One reading of a repeater's delay and its bound, each nullopt when there is none.
struct DelayReading {
  std::optional<double> delayMs;
  std::optional<int> boundMs;
  // Of delayMs, what the repeater is reckoned to have piled up from its devices' clock drift
  // beyond what the server reads; nullopt when none is reckoned.
  std::optional<double> driftMs;
};

class OverBound {
 public:
  using Clock = std::chrono::steady_clock;
  explicit OverBound(Seconds hold = Seconds(10), int readings = 3);
  // Takes the reading made at `at`. A reading over the bound starts or continues a stretch;
  // any other (within the bound, no delay, no bound) ends it. Gives how long the stretch has
  // lasted once it has lasted `hold` over at least `readings` readings, else nullopt.
  std::optional<Clock::duration> read(Clock::time_point at, const DelayReading& reading);
  void reset();

 private:
  Seconds hold_;
  int readings_;
  std::optional<Clock::time_point> since_;
  int count_ = 0;
};

}  // namespace ondix::watch
