#include "watch/lineendpoints.h"

#include <vector>

#include "corekit/argsplit.h"
#include "corekit/errors.h"

namespace ondix::watch {

namespace {

std::string trimmed(const std::string& s) {
  const char* blanks = " \t";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

bool isStopLine(const std::string& line) { return trimmed(line).starts_with('!'); }

std::string withoutStop(const std::string& line) {
  std::string t = trimmed(line);
  return t.starts_with('!') ? trimmed(t.substr(1)) : t;
}

std::optional<LineEndpoints> lineEndpoints(const std::string& line) {
  std::vector<std::string> words;
  try {
    words = corekit::splitArgs(withoutStop(line));
  } catch (const corekit::Error&) {
    return std::nullopt;
  }
  if (words.size() < 3) return std::nullopt;
  return LineEndpoints{words[0], words[1], words[2]};
}

std::string lineName(const std::string& line) {
  std::string t = withoutStop(line);
  size_t blank = t.find_last_of(" \t");
  if (blank == std::string::npos || blank + 1 >= t.size() || t[blank + 1] != ':') return "";
  return t.substr(blank + 2);
}

std::string compactLine(const std::string& line) {
  std::string out;
  for (char c : line)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

}  // namespace ondix::watch
