#pragma once
// Splitting a text into words by POSIX shell rules, and quoting words back.
#include <string>
#include <string_view>
#include <vector>

namespace corekit {

// Blanks, tabs and line ends separate words; single quotes are literal; inside double
// quotes a backslash escapes only '"' or '\'; outside quotes a backslash makes the next
// character literal. An unclosed quote or a trailing backslash throws ValueError.
std::vector<std::string> splitArgs(std::string_view text);

// One word as the shell would need it: unchanged when made only of safe characters
// (letters, digits, _ % + = : , . / - @), '' when empty, else in single quotes.
std::string shellQuote(std::string_view word);

// One word as a repeater line shows it: unchanged when it is not empty, holds no white
// space, quote, backslash, |, < or > and does not begin with !, +, # or ;; otherwise in
// double quotes (" and \ escaped, a # or ; after white space written outside the quotes
// as \# or \;), so that splitArgs reads it back as this one word and a pad text line
// neither drops it as a comment nor takes it as a continuation or a stop.
std::string quoteWord(std::string_view word);

// The words quoted with shellQuote and joined by single blanks.
std::string shellJoin(const std::vector<std::string>& words);

}  // namespace corekit
