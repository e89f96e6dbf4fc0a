/*
 * Answers questions about a repeater line by handing it to the launch-line parser or the canonical
 * text function, keeping no state. A line the parser refuses gives an empty answer for endpoints
 * and name; compactLine has no such catch.
 */
#include "watch/lineendpoints.h"

#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "repeaters/launchline.h"

namespace ondix::watch {

bool isStopLine(const std::string& line) { return corekit::strip(line).starts_with('!'); }

std::string withoutStop(const std::string& line) {
  std::string t = corekit::strip(line);
  // One "!" is taken away, then the blanks behind it: "! sox a b" gives "sox a b".
  return t.starts_with('!') ? corekit::strip(t.substr(1)) : t;
}

std::optional<LineEndpoints> lineEndpoints(const std::string& line) {
  LaunchLine parsed;
  try {
    parsed = parseLaunchLine(line);
  } catch (const corekit::Error&) {
    return std::nullopt;
  }
  if (parsed.type.empty() || parsed.source.empty() || parsed.destination.empty())
    return std::nullopt;
  return LineEndpoints{parsed.type, parsed.source, parsed.destination};
}

std::string lineName(const std::string& line) {
  try {
    return parseLaunchLine(line).name;
  } catch (const corekit::Error&) {
    return {};
  }
}

std::string compactLine(const std::string& line) { return canonicalLineText(line); }

}  // namespace ondix::watch
