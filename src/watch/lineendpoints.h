#pragma once
// The endpoints a repeater line names: a launch text is the type word (SoX, MME, KS),
// the source, the destination, then options and an optional ":name".
#include <optional>
#include <string>

namespace ondix::watch {

struct LineEndpoints {
  std::string type;  // as written ("SoX", "mme", ...)
  std::string source;
  std::string destination;
};

// The endpoints of a line in launch-text order (a leading "!" allowed); nullopt when the
// line has fewer than three words or cannot be split into words.
std::optional<LineEndpoints> lineEndpoints(const std::string& line);

// The name the line saves its repeater under (the word after a trailing " :"), else "".
std::string lineName(const std::string& line);

// The line without a leading "!" (and the blanks after it).
std::string withoutStop(const std::string& line);
bool isStopLine(const std::string& line);

// The line with every blank and tab removed: two lines are the same repeater when these
// are equal.
std::string compactLine(const std::string& line);

}  // namespace ondix::watch
