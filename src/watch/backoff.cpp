/*
 * Doubles the pause at each failure: by default 1, 2, 4 and so on to 32, then 60 seconds.
 */
#include "watch/backoff.h"

#include <algorithm>

namespace ondix::watch {

Backoff::Backoff(Seconds first, Seconds ceiling)
    : first_(first), ceiling_(std::max(first, ceiling)) {}

Seconds Backoff::failed() {
  ++failures_;
  // Zero marks that no failure has come since the last reset.
  pause_ = pause_.count() == 0 ? first_ : std::min(pause_ * 2, ceiling_);
  return pause_;
}

void Backoff::reset() {
  pause_ = Seconds(0);
  failures_ = 0;
}

}  // namespace ondix::watch
