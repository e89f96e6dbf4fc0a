/*
 * Fits the line from running sums, so no reading is stored. A reading that jumps is kept as the
 * first of a new line.
 */
#include "platform/clockrate.h"

#include <cmath>

namespace platform {

void ClockRate::add(double reference, double position) {
  if (n_ > 0) {
    double t = reference - firstReference_;
    double d = (position - firstPosition_) - t;
    bool jumped = t <= lastT_ || (n_ >= 2 && std::fabs(d - offsetAt(t)) > kJumpSeconds) ||
                  (n_ == 1 && std::fabs(d) > kJumpSeconds);
    if (!jumped) {
      ++n_;
      st_ += t;
      sd_ += d;
      stt_ += t * t;
      std_ += t * d;
      lastT_ = t;
      return;
    }
    reset();
  }
  // The first reading has t = 0 and d = 0, so it raises the count but adds nothing to the sums.
  n_ = 1;
  firstReference_ = reference;
  firstPosition_ = position;
}

std::optional<double> ClockRate::ppm() const {
  if (n_ < kLeastReadings || lastT_ < kLeastSpanSeconds) return std::nullopt;
  // An offset growing 0.001 s every 10 s is a slope of 0.0001, or 100 ppm.
  return slope() * 1e6;
}

void ClockRate::reset() { *this = ClockRate(); }

double ClockRate::slope() const {
  double n = n_;
  double spread = n * stt_ - st_ * st_;
  if (spread <= 0) return 0;
  return (n * std_ - st_ * sd_) / spread;
}

double ClockRate::offsetAt(double t) const {
  double n = n_;
  double b = slope();
  double a = (sd_ - b * st_) / n;
  return a + b * t;
}

}  // namespace platform
