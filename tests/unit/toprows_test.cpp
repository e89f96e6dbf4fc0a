#include "commands/toprows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ondix::fitText;
using ondix::meterText;
using ondix::textWidth;
using ondix::TopRow;

namespace {

// The meter of 10 cells spans -60 to 0 dBFS, 6 dB a cell, in eighths.
TEST(TopMeter, FillsToTheLevelAndMarksTheHeldPeakBeyondIt) {
  struct Case {
    std::optional<double> level, peak;
    const char* meter;
  } cases[] = {
      {std::nullopt, std::nullopt, "░░░░░░░░░░"},
      {-120, -120, "░░░░░░░░░░"},
      {0, 0, "██████████"},
      {6, 6, "██████████"},  // above full scale stays full
      {-30, std::nullopt, "█████░░░░░"},
      {-30, -30, "█████░░░░░"},  // a peak within the fill shows no mark
      {-30, -6, "█████░░░│░"},   // the held peak beyond it, in the cell it ends
      {-30, -5, "█████░░░░│"},
      {-30, 0, "█████░░░░│"},    // full scale marks the last cell
      {-27, -27, "█████▌░░░░"},  // half a cell: a half block
      {-60 + 0.75 * 6, std::nullopt, "▊░░░░░░░░░"},
      {std::nullopt, -12, "░░░░░░░│░░"},  // nothing now, the peak still held
  };
  for (const auto& c : cases)
    EXPECT_EQ(meterText(c.level, c.peak, 10), c.meter)
        << c.level.value_or(-999) << " " << c.peak.value_or(-999);
  EXPECT_EQ(textWidth(meterText(-10, -3, 37)), 37);
}

TEST(TopText, FitsByCodePoints) {
  EXPECT_EQ(fitText("desk", 6), "desk  ");
  EXPECT_EQ(fitText("speakers", 5), "spea…");
  EXPECT_EQ(fitText("Küche→Bad", 6), "Küche…");
  EXPECT_EQ(textWidth(fitText("Küche→Bad", 6)), 6);
  EXPECT_EQ(fitText("x", 0), "");
}

TopRow row(std::string name, std::optional<double> level, bool measured = true) {
  TopRow r;
  r.status = "Running";
  r.type = "SoX";
  r.name = std::move(name);
  r.route = "cable1.monitor -> speakers";
  r.levelMeasured = measured;
  r.levelDb = r.peakDb = level;
  if (measured) r.delayMs = 63.4;
  r.volume = measured ? "95%" : "";
  r.health = measured ? "ok" : "unmeasured";
  return r;
}

// Every line is exactly as wide as asked, at any width, and keeps its figures whole.
TEST(TopLines, EveryLineFitsTheWidthWithItsFiguresWhole) {
  std::vector<TopRow> rows = {row("desk", -6.02), row("a very long repeater name", -70),
                              row("hall", std::nullopt, false)};
  for (int width : {60, 80, 120, 200}) {
    auto lines = ondix::topLines(rows, 1, width);
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& l : lines) EXPECT_EQ(textWidth(l), width) << width << ": " << l;
    EXPECT_EQ(lines[1].rfind("  ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("> ", 0), 0u) << lines[2];
    EXPECT_NE(lines[1].find(" -6.0   63 ms   95% ok"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(" -70.0   63 ms   95% ok"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("n/m     n/m       unmeasured"), std::string::npos) << lines[3];
  }
  for (const auto& l : ondix::topLines(rows, 1, 30)) EXPECT_EQ(textWidth(l), 40) << l;
  auto wide = ondix::topLines(rows, std::nullopt, 120);
  EXPECT_NE(wide[1].find("cable1.monitor -> speakers"), std::string::npos);
  EXPECT_NE(wide[3].find("not measured"), std::string::npos);
}

TEST(TopPeakHold, HoldsTheHighestForAWhileThenFollowsTheLevel) {
  using namespace std::chrono;
  ondix::PeakHold hold;
  auto t = steady_clock::time_point{} + hours(1);
  EXPECT_EQ(hold.take(std::nullopt, t), std::nullopt);
  EXPECT_EQ(hold.take(-10, t), -10);
  EXPECT_EQ(hold.take(-30, t + milliseconds(500)), -10);
  EXPECT_EQ(hold.take(std::nullopt, t + milliseconds(1000)), -10);
  EXPECT_EQ(hold.take(-5, t + milliseconds(1200)), -5);  // higher: held anew
  EXPECT_EQ(hold.take(-30, t + milliseconds(2600)), -5);
  EXPECT_EQ(hold.take(-30, t + milliseconds(2800)), -30);  // held 1.5 s: falls to the level
}

}  // namespace
