/*
 * Folds a code point by binary search in a table of runs, and a text by decoding its UTF-8 and
 * folding each code point. The comparisons fold both sides first.
 */
#include "corekit/casefold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/utf8.h"

namespace corekit {

namespace {

struct FoldRun {
  std::uint32_t first;
  std::uint16_t count;
  std::uint8_t stride;
  std::int32_t delta;
};

// Must stay sorted by `first`, because the lookup is a binary search, and each stride must be
// non-zero, because it divides.
constexpr FoldRun kFoldRuns[] = {
#include "corekit/casefold_table.inc"
};

}  // namespace

char32_t casefold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // The last run that starts at or before c.
  auto after = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                                [](char32_t v, const FoldRun& r) { return v < r.first; });
  if (after == std::begin(kFoldRuns)) return c;
  const FoldRun& r = *std::prev(after);
  std::uint32_t offset = c - r.first;
  // With first 0x100, count 3 and stride 2, 0x102 is folded; 0x101 falls between steps and 0x106
  // lies past the end, so both stay.
  if (offset % r.stride != 0 || offset / r.stride >= r.count) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + r.delta);
}

std::string casefold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    size_t len = platform::utf8SequenceAt(text, i, cp);
    if (len == 0) {  // not UTF-8: the byte stays
      out.push_back(text[i++]);
    } else if (len == 1) {
      // ASCII folds to ASCII, so one byte is enough.
      out.push_back(static_cast<char>(casefold(cp)));
      ++i;
    } else {
      platform::appendUtf8(casefold(cp), out);
      i += len;
    }
  }
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return casefold(a) == casefold(b);
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  return casefold(text).find(casefold(part)) != std::string::npos;
}

}  // namespace corekit
