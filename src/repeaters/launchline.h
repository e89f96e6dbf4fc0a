#pragma once
// The one grammar of a repeater's launch line, read and written: what the prompt, the
// editor, apply and watch take, and what Ondix writes for a repeater.
#include <string>
#include <string_view>
#include <vector>

namespace ondix {

// A line with "!" in front asks for its repeater stopped.
enum class LineState { Running, Stopped };
// Where a written line carries the name: "name: ..." (the editor) or "... :name".
enum class NamePlace { Front, End };

struct LaunchLine {
  std::string type;                  // canonical type word; "" when the line names saved repeaters
  std::string source;                // "" when not given
  std::string destination;           // "" when not given
  std::vector<std::string> options;  // the kind's options with their values, in line order
  // The other words in order: effects after the endpoints; on a line without a type, the
  // saved names and their options.
  std::vector<std::string> others;
  std::string name;  // "" without a name
  LineState state = LineState::Running;

  bool operator==(const LaunchLine&) const = default;
};

// Reads a line: "!" in front for stopped; a name in front as a first word ending in a
// colon with more words after it ("desk: ...", "\"my desk\": ..."); the type word; then
// source, destination and other words, with the kind's options wherever the kind takes
// them (RepeaterKind::optionLength, asked of the kind of the type word in the registry; a
// type without a registered kind has no options) and a name as ":name" after the
// endpoints (the first such word; later ones stay other words). Throws corekit::ValueError for an
// unclosed quote or a trailing backslash.
LaunchLine parseLaunchLine(std::string_view text);

// Writes a line: "!" when stopped, the name at `place` (in front where the line has no
// type or no destination), the type, source, destination,
// options, other words, each word through corekit::quoteWord, so that parseLaunchLine
// reads back the same line.
std::string writeLaunchLine(const LaunchLine& line, NamePlace place);

// The line in its kind's canonical form (RepeaterKind::canonicalLine).
LaunchLine canonicalLine(LaunchLine line);

// Every run of blanks and tabs that separates words (outside quotes, not after a
// backslash) made one blank, so that lines that launch the same words compare equal.
std::string collapseBlanks(std::string_view line);

// The one written form of a line (canonical, name at the end, "!" kept): two lines that
// launch the same repeater have the same form, whatever their quoting, blanks, option
// order and name place. A line that cannot be read comes back trimmed with its runs of
// blanks and tabs outside quotes made one blank, so that launching it fails as it would.
std::string canonicalLineText(std::string_view text);

}  // namespace ondix
