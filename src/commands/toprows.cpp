/*
 * Lays out the repeaters as lines of text measured in code points, and keeps the peak that a meter
 * marks. topLines settles the column widths once, from the width at hand and the longest name,
 * then sends the heading and the rows through one lambda so that the columns line up. That lambda
 * pads or cuts each cell with fitText or rightAligned, both of which measure with textWidth, and
 * the string from meterText goes in as one such cell. PeakHold has the only state that lasts from
 * one call to the next.
 */
#include "commands/toprows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/utf8.h"

namespace ondix {

namespace {

// Eighths of a cell, from one eighth to seven.
const char* const kPartial[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
const char* const kFull = "█";
const char* const kEmpty = "░";
const char* const kPeakMark = "│";

// Eighths of `cells` that a level fills.
int eighthsOf(double db, int cells) {
  // The clamp keeps the result within 0 to cells * 8, which meterText relies on when it indexes
  // its cells. At -30 dB the share is 0.5, so 10 cells give 40 eighths.
  double share = std::clamp((db - kMeterFloorDb) / -kMeterFloorDb, 0.0, 1.0);
  return static_cast<int>(std::lround(share * cells * 8));
}

std::string number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string levelFigure(const TopRow& r) {
  if (!r.levelDb) return "";
  // The figure reaches 30 dB below the meter: at -75 the meter is empty but the number still
  // shows, and from -90 down it reads "-inf".
  if (*r.levelDb <= kMeterFloorDb - 30) return "-inf";
  return number("%.1f", *r.levelDb);
}

// The text with blanks before it up to `width`, or cut to it.
std::string rightAligned(const std::string& text, int width) {
  int have = textWidth(text);
  return have >= width ? fitText(text, width) : std::string(width - have, ' ') + text;
}

// Column widths of the fixed columns.
constexpr int kMark = 2, kStatus = 8, kType = 5, kLevel = 7, kDelay = 8, kVolume = 6, kHealth = 11;

}  // namespace

std::string meterText(std::optional<double> levelDb, std::optional<double> peakDb, int cells) {
  if (cells <= 0) return "";
  int filled = levelDb ? eighthsOf(*levelDb, cells) : 0;
  int full = filled / 8, part = filled % 8;
  int used = full + (part ? 1 : 0);
  std::vector<std::string> cell(cells, kEmpty);
  for (int k = 0; k < full; ++k) cell[k] = kFull;
  // A full meter has no part left over, so cell[full] stays inside the vector.
  if (part) cell[full] = kPartial[part];
  // With 10 cells, a peak of -30 dB is 40 eighths and (40 - 1) / 8 gives cell 4, the fifth. A
  // level of -36 dB fills cells 0 to 3, so the mark shows there; at a level of -30 dB cell 4 is
  // filled and the block stays.
  if (peakDb && *peakDb > kMeterFloorDb) {
    // The cell the peak falls in (one that ends exactly at it counts).
    int at = std::min(cells - 1, std::max(0, eighthsOf(*peakDb, cells) - 1) / 8);
    if (at >= used) cell[at] = kPeakMark;
  }
  std::string text;
  for (const auto& c : cell) text += c;
  return text;
}

int textWidth(const std::string& text) {
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t n = platform::utf8SequenceAt(text, i, cp);
    // A length of 0 still moves on by one byte and counts as one character, so the loop ends
    // whatever the bytes are. fitText steps the same way, or its cuts would not match this count.
    i += n ? n : 1;
    ++width;
  }
  return width;
}

std::string fitText(const std::string& text, int width) {
  if (width <= 0) return "";
  int have = textWidth(text);
  if (have <= width) return text + std::string(width - have, ' ');
  std::string cut;
  int taken = 0;
  // Stops one character short to leave room for the ellipsis; a width of 1 gives the ellipsis
  // alone.
  for (size_t i = 0; i < text.size() && taken < width - 1; ++taken) {
    char32_t cp = 0;
    size_t n = platform::utf8SequenceAt(text, i, cp);
    n = n ? n : 1;
    cut.append(text, i, n);
    i += n;
  }
  return cut + "…";
}

std::vector<std::string> topLines(const std::vector<TopRow>& rows, std::optional<size_t> selected,
                                  int width) {
  width = std::max(width, 40);
  int longestName = 4;
  for (const auto& r : rows) longestName = std::max(longestName, textWidth(r.name));
  // The meter takes a third of what the fixed columns leave, between 8 and 30 cells, the
  // name up to 16; the type and the route only when there is room for them.
  const int rest = width - (kMark + kStatus + kLevel + kDelay + kVolume + kHealth);
  // At width 100 with a name of 16 or more, rest is 58, the meter 19, the name 16 and 22 remain: 5
  // for the type, 16 for the route and a blank after it.
  const int meter = std::clamp(rest / 3, 8, 30);
  const int name = std::max(1, std::min(std::min(longestName, 16), rest - meter - 1));
  const int remaining = rest - meter - 1 - name;
  // The type needs its own 5 cells and the 11 of the smallest route with its blank, so it never
  // shows without the route; with 11 to 15 remaining the route shows alone.
  const int type = remaining >= kType + 11 ? kType : 0;
  const int route = remaining - type >= 11 ? remaining - type - 1 : 0;
  auto line = [&](const std::string& mark, const std::string& status, const std::string& typeText,
                  const std::string& nameText, const std::string& routeText,
                  const std::string& meterText, const std::string& level, const std::string& delay,
                  const std::string& volume, const std::string& health) {
    std::string text = fitText(mark, kMark) + fitText(status, kStatus) + fitText(typeText, type) +
                       fitText(nameText, name) + " " +
                       (route ? fitText(routeText, route) + " " : "") + fitText(meterText, meter) +
                       rightAligned(level, kLevel - 1) + " " + rightAligned(delay, kDelay - 1) +
                       " " + rightAligned(volume, kVolume - 1) + " " + fitText(health, kHealth - 1);
    // Columns that fit end short of the width and are padded here. At width 40 the smallest
    // columns still come to 51, so the right end is cut.
    return fitText(text, width);
  };
  std::vector<std::string> lines;
  lines.push_back(line("", "Status", "Type", "Name", "Source -> destination", "Level", "dBFS",
                       "Delay", "Vol", "Health"));
  for (size_t k = 0; k < rows.size(); ++k) {
    const TopRow& r = rows[k];
    // The words are cut like any other cell: a meter of 8 shows "not mea…".
    std::string meterCell =
        r.levelMeasured ? meterText(r.levelDb, r.peakDb, meter) : std::string("not measured");
    std::string delay = r.delayMs ? std::to_string(std::lround(*r.delayMs)) + " ms"
                                  : std::string(r.levelMeasured ? "" : "n/m");
    std::string level = r.levelMeasured ? levelFigure(r) : "n/m";
    lines.push_back(line(selected == k ? ">" : "", r.status, r.type, r.name, r.route, meterCell,
                         level, delay, r.volume, r.health));
  }
  return lines;
}

std::optional<double> PeakHold::take(std::optional<double> levelDb,
                                     std::chrono::steady_clock::time_point now) {
  // A missing level changes nothing, even after the hold has run out. An equal level restarts the
  // hold. With -10 dB at 0 ms, a -20 read at 1000 ms still returns -10, and a -20 read at 1600 ms
  // replaces it.
  if (levelDb && (!held_ || *levelDb >= *held_ || now - since_ > kHold)) {
    held_ = levelDb;
    since_ = now;
  }
  return held_;
}

}  // namespace ondix
