/*
 * Lays out help as plain strings, without printing or keeping state. One half strips tabs and
 * shared indentation from a help text; the other arranges words in a grid, optionally under a
 * ruled heading. Widths are counted in bytes.
 */
#include "corekit/helptext.h"

#include <algorithm>

namespace corekit {

namespace {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

size_t indentOf(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t' || line[n] == '\r')) ++n;
  return n == line.size() ? 0 : n;  // a blank line counts as 0
}

}  // namespace

std::string formatHelp(const std::string& raw) {
  std::string text;
  for (char c : raw) text += c == '\t' ? std::string("   ") : std::string(1, c);
  size_t first = 1;
  if (!text.empty() && text[0] == '\n') {
    text.erase(0, 1);
    first = 0;
  }
  auto lines = splitLines(text);
  size_t cut = std::string::npos;
  // The smallest indent wins, so a single blank line makes the cut 0 and keeps all indentation.
  // With "\n  a\n    b" the cut is 2, giving "a\n  b".
  for (size_t i = first; i < lines.size(); ++i) cut = std::min(cut, indentOf(lines[i]));
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = i >= first && cut != std::string::npos
                           ? lines[i].substr(std::min(cut, lines[i].size()))
                           : lines[i];
    out += (i ? "\n" : "") + line;
  }
  return out;
}

std::string columnize(const std::vector<std::string>& words, int width) {
  if (words.empty()) return "";
  size_t w = width > 0 ? size_t(width) : 80;
  size_t n = words.size();
  // Tries the fewest rows first. Five 3-letter words at width 10 need 23 with one row and 13 with
  // two; three rows need 8 and fit.
  for (size_t rows = 1; rows <= n; ++rows) {
    size_t cols = (n + rows - 1) / rows;
    std::vector<size_t> colWidths;
    size_t total = 0;
    for (size_t c = 0; c < cols; ++c) {
      size_t cw = 0;
      for (size_t r = 0; r < rows && c * rows + r < n; ++r)
        cw = std::max(cw, words[c * rows + r].size());
      colWidths.push_back(cw);
      total += cw + (c ? 2 : 0);
    }
    // One word per row is accepted even when too wide, so an overlong word still prints and the
    // loop ends with a result.
    if (total > w && rows < n) continue;
    std::string out;
    for (size_t r = 0; r < rows; ++r) {
      std::string row;
      for (size_t c = 0; c < cols; ++c) {
        size_t i = c * rows + r;
        if (i >= n) break;
        if (c) row += "  ";
        row += words[i];
        // Pads only when another word follows in this row, so rows carry no padding at their end.
        if (c + 1 < cols && (c + 1) * rows + r < n)
          row += std::string(colWidths[c] - words[i].size(), ' ');
      }
      out += row + "\n";
    }
    return out;
  }
  return "";
}

std::string topicBlock(const std::string& heading, const std::vector<std::string>& words,
                       int width) {
  if (words.empty()) return "";
  return heading + "\n" + std::string(heading.size(), '=') + "\n" + columnize(words, width);
}

}  // namespace corekit
