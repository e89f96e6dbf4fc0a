/*
 * Measures a stretch of readings over the bound by its first time and its count, and any other
 * reading clears both.
 */
#include "watch/overbound.h"

namespace ondix::watch {

OverBound::OverBound(Seconds hold, int readings) : hold_(hold), readings_(readings) {}

std::optional<OverBound::Clock::duration> OverBound::read(Clock::time_point at,
                                                          const DelayReading& reading) {
  bool over = reading.delayMs && reading.boundMs && *reading.delayMs > *reading.boundMs;
  if (!over) {
    reset();
    return std::nullopt;
  }
  if (!since_) since_ = at;
  ++count_;
  Clock::duration lasted = at - *since_;
  // By default, readings at 0, 6 and 12 s give 12 s at the third; 0 and 11 s give nothing yet.
  if (lasted < hold_ || count_ < readings_) return std::nullopt;
  return lasted;
}

void OverBound::reset() {
  since_.reset();
  count_ = 0;
}

}  // namespace ondix::watch
