#include "corekit/cmdline.h"

namespace corekit {

namespace {
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size()))
    s.replace(i, from.size(), to);
}
}  // namespace

std::string fixParm(const std::string& parm) {
  if (parm.empty()) return "\"\"";
  std::string s = parm;
  replaceAll(s, "\"", "\\\"");
  replaceAll(s, "\\'", "'");
  if (s.find_first_of(" \t\r\n") != std::string::npos) s = "\"" + s + "\"";
  return s;
}

std::string lineFromArgs(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + fixParm(args[i]);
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
