#pragma once
// How fast one clock runs against a reference clock, from readings of both taken at the
// same moments: a least-squares line through every reading since the last jump.
#include <optional>

namespace platform {

class ClockRate {
 public:
  // A rate is given once the readings span this long (seconds) and are this many.
  static constexpr double kLeastSpanSeconds = 20.0;
  static constexpr int kLeastReadings = 10;
  // A reading this far (seconds) off the line drawn so far starts the line anew: the clock
  // stopped (a device suspended), restarted or was set.
  static constexpr double kJumpSeconds = 0.5;

  // Takes a reading: `reference` seconds on the reference clock, `position` seconds on the
  // followed clock, at the same moment. A reference not after the last one starts anew.
  void add(double reference, double position);
  // Parts per million the followed clock runs fast (+) or slow (-) against the reference,
  // once the readings since the last jump span long enough; nullopt before.
  std::optional<double> ppm() const;
  // Forgets every reading.
  void reset();

 private:
  // The line's offset (position - reference) at reference time `t` after the first reading.
  double offsetAt(double t) const;
  // The slope of the offset, given two readings at least.
  double slope() const;

  int n_ = 0;
  double firstReference_ = 0, firstPosition_ = 0, lastT_ = 0;
  // Sums over the readings of t and d: t the reference since the first reading, d the
  // offset since the first reading's.
  double st_ = 0, sd_ = 0, stt_ = 0, std_ = 0;
};

}  // namespace platform
