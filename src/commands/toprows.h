#pragma once
// What the top view shows, as text: one row per repeater with its level meter, peak-hold
// mark and figures, cut to the width at hand; and the peak hold itself.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ondix {

// The quietest level a meter shows; anything below reads as an empty meter.
inline constexpr double kMeterFloorDb = -60.0;

// One repeater as a row shows it.
struct TopRow {
  std::string status;  // "Running", ...
  std::string type;
  std::string name;   // "" when it has none
  std::string route;  // "source -> destination", short names
  // Whether the level can be read at all, and the level and the held peak when one came.
  bool levelMeasured = false;
  std::optional<double> levelDb, peakDb;
  std::optional<double> delayMs;
  std::string volume;  // "100%", "mute", or "" when it has none
  std::string health;  // the word of ls --health
};

// A meter `cells` wide for the range kMeterFloorDb to 0 dBFS: full and partial blocks up
// to the level, the rest light shade, and a bar at the held peak when it lies beyond.
std::string meterText(std::optional<double> levelDb, std::optional<double> peakDb, int cells);

// The number of code points in UTF-8 text (what a row counts as its width).
int textWidth(const std::string& text);
// The text padded with blanks or cut (its last shown character an ellipsis) to `width`.
std::string fitText(const std::string& text, int width);

// The heading and the rows, each exactly `width` wide (at least 40; the figures stay whole
// from 60 on, narrower lines are cut); the row at `selected` (if any) marked with ">".
std::vector<std::string> topLines(const std::vector<TopRow>& rows, std::optional<size_t> selected,
                                  int width);

// Holds the highest level for a while, as meters do, then follows the level down.
class PeakHold {
 public:
  static constexpr auto kHold = std::chrono::milliseconds(1500);
  // Takes a level read at `now`; returns the peak held.
  std::optional<double> take(std::optional<double> levelDb,
                             std::chrono::steady_clock::time_point now);

 private:
  std::optional<double> held_;
  std::chrono::steady_clock::time_point since_{};
};

}  // namespace ondix
