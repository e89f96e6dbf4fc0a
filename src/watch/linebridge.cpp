// Provisional: stands in until the editor's own functions are merged.
#include "watch/linebridge.h"

#include <sstream>

#include "ondixcmd.h"
#include "repeaters/launchcommand.h"
#include "watch/lineendpoints.h"

namespace ondix::watch {

namespace {

// Blanks inside the text stay. The early return is needed because a text of blanks alone has no
// first position to cut from.
std::string trimmed(const std::string& s) {
  const char* blanks = " \t\r";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// "name: rest" -> "rest :name", "!" kept in front.
std::string launchOrder(std::string line) {
  bool stop = line.starts_with('!');
  if (stop) line = line.substr(1);
  size_t colon = line.find(':');
  // A colon ends a name only with a blank after it and none before it: "mic: sox a b" becomes "sox
  // a b :mic", while "C:\x" and a leading ":mic" stay as they are.
  if (colon != std::string::npos && colon > 0 && colon + 1 < line.size() &&
      (line[colon + 1] == ' ' || line[colon + 1] == '\t') &&
      line.substr(0, colon).find_first_of(" \t") == std::string::npos) {
    std::string rest = trimmed(line.substr(colon + 1));
    if (!rest.empty()) line = rest + " :" + line.substr(0, colon);
  }
  return (stop ? "!" : "") + line;
}

}  // namespace

std::vector<std::string> significantLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    lines.push_back(launchOrder(line));
  }
  return lines;
}

RepeaterPtr repeaterOfLine(const std::string& line, const std::vector<RepeaterPtr>& loaded) {
  // The first match wins. A leading "!" is part of the key, so a stop line goes through
  // withoutStop before it is looked up here.
  std::string key = compactLine(line);
  for (const auto& r : loaded)
    if (compactLine(r->userCommand()) == key) return r;
  return nullptr;
}

void launchWatchedLine(OndixCmd& cmd, const std::string& line) {
  // The setting is off just for this launch and is put back on the throwing path too, so a failed
  // launch does not change later ones.
  bool keep = cmd.includeDefaultsOnLaunch;
  cmd.includeDefaultsOnLaunch = false;
  try {
    launch(withoutStop(line), IncludeDefaults::No);
  } catch (...) {
    cmd.includeDefaultsOnLaunch = keep;
    throw;
  }
  cmd.includeDefaultsOnLaunch = keep;
  if (isStopLine(line)) {
    // Stopping comes after the launch, by a fresh search for the line's key; when nothing matches,
    // nothing is stopped and no error is raised.
    RepeaterPtr r = repeaterOfLine(withoutStop(line), Repeater::findAll());
    if (r) r->setRunning(false);
  }
}

}  // namespace ondix::watch
