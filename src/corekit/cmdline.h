#pragma once
// Command lines as the shell sees them: built from program arguments, and cut into
// command word and argument text.
#include <optional>
#include <string>
#include <vector>

#include "corekit/blanks.h"

namespace corekit {

// Quotes one program argument so that argument splitting gives it back: "" when empty;
// '"' becomes \" and then \' becomes '; enclosed in double quotes when it holds a
// blank, tab, carriage return or line feed.
std::string fixParm(const std::string& parm);
// The arguments quoted with fixParm, joined by single blanks.
std::string lineFromArgs(const std::vector<std::string>& args);

// A line cut for dispatch: trimmed, "?" turned into "help ", the command word (leading
// ASCII letters, digits and underscores; absent when there are none) and the rest, trimmed.
struct ParsedLine {
  std::optional<std::string> command;
  std::string args;
  std::string line;
};
ParsedLine parseLine(const std::string& line);

}  // namespace corekit
