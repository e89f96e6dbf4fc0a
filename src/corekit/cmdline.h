#pragma once
// Command lines as the shell sees them: built from program arguments, and cut into
// command word and argument text.
#include <optional>
#include <string>
#include <vector>

#include "corekit/blanks.h"

namespace corekit {

// How a command reads its argument text: as words split by shell rules, or as one text
// taken as it stands (a line to print, an expression, a file path).
enum class ArgText { Words, Text };

// One command line from the program's arguments, so that each argument reaches the
// command as it is: the first (the command word, an alias, or an escape line beginning
// with "!") as typed unless splitting would not give it back as one word; the later ones
// quoted by shellQuote for a command of words, as typed for a command of text; joined
// by single blanks.
std::string lineFromArgs(const std::vector<std::string>& args, ArgText form = ArgText::Words);

// A line cut for dispatch: trimmed, "?" turned into "help ", the command word (leading
// ASCII letters, digits and underscores; absent when there are none) and the rest, trimmed.
struct ParsedLine {
  std::optional<std::string> command;
  std::string args;
  std::string line;
};
ParsedLine parseLine(const std::string& line);

}  // namespace corekit
