#pragma once
// The pad text format: line ends, comments, blank lines and continuation lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corekit {

// The lines of a text; LF, CR LF and a lone CR each end a line. A text that ends with a
// line end has no empty line after it; an empty text has no lines.
std::vector<std::string> splitPadLines(std::string_view text);

// A significant line and the number (from 1) of the text line it begins on.
struct PadLine {
  std::string text;
  std::size_t number = 0;
};

// The significant lines of a pad text: each line trimmed; empty lines and lines that start
// with ";" or "#" dropped; a trailing comment (white space followed by "#" or ";", and the
// rest) cut off; a line starting with "+" appended, after one blank, to the line before.
// Throws failures::ValueError for a continuation line with no significant line before it.
std::vector<std::string> significantPadLines(std::string_view text);
// The same, each with its line number.
std::vector<PadLine> numberedPadLines(std::string_view text);

// White space at both ends removed (blanks, tabs, line ends, vertical tabs, form feeds).
std::string_view trimPadLine(std::string_view line);

}  // namespace corekit
