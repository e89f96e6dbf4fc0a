#pragma once
// A watch event made one clean line, whatever text (a failure's, SoX's own) it carries.
#include <string>

namespace ondix::watch {

// `text` as one line: line ends and tabs become blanks, terminal escape sequences
// (ESC [ ... final letter, and ESC with one character) and the other control characters
// are removed, runs of blanks become one, and blanks at both ends go.
std::string eventLine(const std::string& text);

}  // namespace ondix::watch
