/*
 * Turns a text into its significant lines. splitPadLines cuts it at line ends, numberedPadLines
 * trims each line, drops comments and joins continuation lines onto the last kept entry, and
 * significantPadLines keeps just the texts of that result. The string_views handled on the way
 * point into the split lines, so what is kept is copied into the PadLine.
 */
#include "corekit/padtext.h"

#include "corekit/blanks.h"
#include "corekit/errors.h"

namespace corekit {

namespace {

// The line up to its trailing comment: white space followed by "#" or ";" starts one.
std::string_view cutTrailingComment(std::string_view line) {
  for (size_t i = 0; i + 1 < line.size(); ++i)
    if (isBlank(line[i]) && (line[i + 1] == '#' || line[i + 1] == ';')) return line.substr(0, i);
  return line;
}

}  // namespace

std::string_view trimPadLine(std::string_view line) { return trimBlanks(line); }

std::vector<std::string> splitPadLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Skips the LF of a CR LF pair, which would otherwise end a second, empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<PadLine> numberedPadLines(std::string_view text) {
  std::vector<PadLine> kept;
  std::size_t number = 0;
  for (const std::string& raw : splitPadLines(text)) {
    // Counted before a line is dropped, so numbers match the text: "a", an empty line and "b" give
    // 1 and 3.
    ++number;
    std::string_view line = trimPadLine(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    line = trimPadLine(cutTrailingComment(line));
    if (line.empty()) continue;
    if (line.front() == '+') {
      if (kept.empty())
        throw ValueError("Continuation line '" + std::string(line) +
                         "' has no line before it to continue");
      kept.back().text += ' ';
      kept.back().text += trimPadLine(line.substr(1));
      continue;
    }
    kept.push_back({std::string(line), number});
  }
  return kept;
}

std::vector<std::string> significantPadLines(std::string_view text) {
  std::vector<std::string> lines;
  for (PadLine& line : numberedPadLines(text)) lines.push_back(std::move(line.text));
  return lines;
}

}  // namespace corekit
