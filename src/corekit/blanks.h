#pragma once
// White space at the ends of a text: the one definition of a blank and of trimming.
#include <string>
#include <string_view>

namespace corekit {

// Blank, tab, line feed, carriage return, form feed or vertical tab.
bool isBlank(char c);
// The text without blanks at either end (a view into `s`).
std::string_view trimBlanks(std::string_view s);
// The same as a string; `lstrip` trims the front only.
std::string strip(const std::string& s);
std::string lstrip(const std::string& s);

}  // namespace corekit
