// How fast a followed clock runs, from readings of it against the reference: the rate
// comes once the readings span long enough, holds through jittery readings, and starts
// anew when the followed clock stops or jumps.
#include "platform/clockrate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "watch/hiddendrift.h"

namespace {

using platform::ClockRate;

// A reading each second for `seconds`, of a clock running `ppm` fast, each position late by
// a jitter that repeats every 7 readings (0 to 30 ms), from reference time `start`.
void feed(ClockRate& rate, double ppm, int seconds, double start = 1000.0, double position = 50.0) {
  const double jitter[] = {0.0, 0.012, 0.030, 0.004, 0.021, 0.008, 0.017};
  for (int k = 0; k <= seconds; ++k)
    rate.add(start + k, position + k * (1 + ppm / 1e6) - jitter[k % 7]);
}

TEST(ClockRate, GivesTheRateOnceTheReadingsSpanLongEnoughThroughTheirJitter) {
  struct Case {
    double ppm;
    int seconds;
    double within;  // ppm
  };
  const Case cases[] = {{1000, 60, 100}, {-1000, 60, 100}, {50, 600, 5},
                        {-50, 600, 5},   {20000, 30, 600}, {0, 3600, 1}};
  for (const auto& c : cases) {
    ClockRate rate;
    feed(rate, c.ppm, c.seconds);
    ASSERT_TRUE(rate.ppm()) << c.ppm;
    EXPECT_NEAR(*rate.ppm(), c.ppm, c.within) << c.ppm << " ppm over " << c.seconds << " s";
  }
}

TEST(ClockRate, NothingBeforeTwentySecondsOrTenReadings) {
  ClockRate rate;
  feed(rate, 1000, 19);
  EXPECT_FALSE(rate.ppm()) << "19 s of readings";
  rate.add(1021.0, 50 + 21 * 1.001);
  EXPECT_TRUE(rate.ppm());
  ClockRate sparse;
  for (int k = 0; k < 9; ++k) sparse.add(1000.0 + 10 * k, 50 + 10 * k);
  EXPECT_FALSE(sparse.ppm()) << "nine readings over 80 s";
}

TEST(ClockRate, AStoppedOrJumpingClockStartsTheLineAnew) {
  ClockRate rate;
  feed(rate, 1000, 60);
  ASSERT_TRUE(rate.ppm());
  // The device was suspended for a second: its position stood still; then it runs on at
  // -500 ppm from where it stood.
  rate.add(1061.0, 50 + 59 * 1.001);
  rate.add(1062.0, 50 + 59 * 1.001);
  EXPECT_FALSE(rate.ppm()) << "a second standing still is a jump";
  feed(rate, -500, 30, 1063.0, 50 + 59 * 1.001);
  ASSERT_TRUE(rate.ppm());
  EXPECT_NEAR(*rate.ppm(), -500, 500) << "the readings before the jump are forgotten";
  // A reference that goes back (the machine's clock was set) starts anew too.
  rate.add(900.0, 200.0);
  EXPECT_FALSE(rate.ppm());
}

TEST(HiddenDrift, WhatAFasterSourcePilesUpOverTheTimeRun) {
  using ondix::watch::hiddenDriftMs;
  using std::chrono::seconds;
  EXPECT_DOUBLE_EQ(*hiddenDriftMs(1000.0, 0.0, seconds(60)), 60.0);
  EXPECT_DOUBLE_EQ(*hiddenDriftMs(30.0, -20.0, seconds(3600)), 180.0);
  EXPECT_DOUBLE_EQ(*hiddenDriftMs(-1000.0, 0.0, seconds(60)), 0.0)
      << "a slower source runs the repeater dry instead";
  EXPECT_FALSE(hiddenDriftMs(std::nullopt, 0.0, seconds(60)));
  EXPECT_FALSE(hiddenDriftMs(1000.0, std::nullopt, seconds(60)));
}

}  // namespace
