#pragma once
// The pause between launch attempts of a line that keeps failing: it doubles after each
// failure up to a ceiling, and a success or the return of a device ends it.
#include <chrono>

namespace ondix::watch {

using Seconds = std::chrono::seconds;

class Backoff {
 public:
  explicit Backoff(Seconds first = Seconds(1), Seconds ceiling = Seconds(60));
  // Records one more failure and gives the pause before the next try.
  Seconds failed();
  // Back to no pause: the next failure pauses `first` again.
  void reset();
  // The pause the last failure gave; zero when there was none since the last reset.
  Seconds pause() const { return pause_; }
  int failures() const { return failures_; }

 private:
  Seconds first_;
  Seconds ceiling_;
  Seconds pause_{0};
  int failures_ = 0;
};

}  // namespace ondix::watch
