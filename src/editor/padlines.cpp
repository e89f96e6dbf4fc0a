/*
 * Reduces a pad text to its meaningful lines: empty lines and comments go, and continuation lines
 * join the line before them.
 */
#include "editor/padlines.h"

#include "corekit/cmdline.h"
#include "corekit/errors.h"

namespace ondix {

std::vector<std::string> significantPadLines(const std::string& text) {
  std::vector<std::string> kept;
  // The added LF ends the last line too, so the search below finds a line end every time.
  std::string all = text + "\n";
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find_first_of("\r\n", start);
    std::string line = corekit::strip(all.substr(start, end - start));
    start = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    for (size_t i = 1; i < line.size(); ++i) {
      // A mark opens a comment only after a blank: "a #b" becomes "a", while "a#b" stays whole.
      if ((line[i] == '#' || line[i] == ';') && corekit::isBlank(line[i - 1])) {
        line = corekit::strip(line.substr(0, i));
        break;
      }
    }
    if (line.empty()) continue;
    if (line.front() == '+') {
      if (kept.empty())
        throw corekit::ValueError("Continuation line with no line before it: " + line);
      kept.back() += " " + corekit::strip(line.substr(1));
      continue;
    }
    kept.push_back(line);
  }
  return kept;
}

}  // namespace ondix
