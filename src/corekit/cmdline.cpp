#include "corekit/cmdline.h"

#include "corekit/argsplit.h"
#include "corekit/errors.h"

namespace corekit {

namespace {
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first argument as the line's first word: an escape line as typed, else as typed
// when it splits back into itself alone, else quoted.
std::string firstWord(const std::string& arg) {
  if (!arg.empty() && arg[0] == '!') return arg;
  try {
    if (splitArgs(arg) == std::vector<std::string>{arg}) return arg;
  } catch (const ValueError&) {
  }
  return shellQuote(arg);
}
}  // namespace

std::string lineFromArgs(const std::vector<std::string>& args, ArgText form) {
  if (args.empty()) return "";
  std::string line = firstWord(args[0]);
  for (size_t i = 1; i < args.size(); ++i)
    line += " " + (form == ArgText::Words ? shellQuote(args[i]) : args[i]);
  return line;
}

ParsedLine parseLine(const std::string& text) {
  ParsedLine p;
  p.line = strip(text);
  if (p.line.empty()) return p;
  if (p.line[0] == '?') p.line = "help " + p.line.substr(1);
  size_t i = 0;
  while (i < p.line.size() && isWordChar(p.line[i])) ++i;
  if (i == 0) return p;
  p.command = p.line.substr(0, i);
  p.args = strip(p.line.substr(i));
  return p;
}

}  // namespace corekit
