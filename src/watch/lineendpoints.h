#pragma once
// What watch reads from a repeater line, by the one launch-line grammar: the type word,
// the endpoints and the name, and the key by which a line and a repeater are matched.
#include <optional>
#include <string>

namespace ondix::watch {

struct LineEndpoints {
  std::string type;  // the canonical type word ("SoX", "MME", ...)
  std::string source;
  std::string destination;
};

// The endpoints of a line (a leading "!" allowed), options wherever the kind takes them;
// nullopt when the line has no type word or not both endpoints, or cannot be read.
std::optional<LineEndpoints> lineEndpoints(const std::string& line);

// The name the line gives its repeater (in front or at the end), else "".
std::string lineName(const std::string& line);

// The line without a leading "!" (and the blanks after it).
std::string withoutStop(const std::string& line);
bool isStopLine(const std::string& line);

// The key of a line: two lines (or a line and a repeater's launch text) are the same
// repeater when their keys are equal, whatever their quoting, blanks, option order and
// name place. A leading "!" is part of the key.
std::string compactLine(const std::string& line);

}  // namespace ondix::watch
