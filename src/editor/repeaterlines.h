#pragma once
// Repeaters as lines of the repeater editor's text, and lines back into repeaters: the
// line of a loaded repeater, the lines of a text, finding the repeater of a line, and
// launching one line. Lines are read and written by the one launch-line grammar.
#include <string>
#include <vector>

#include "repeaters/launchline.h"
#include "repeaters/repeater.h"

namespace ondix {

class RepeaterShell;

// The editor line of a loaded repeater: its launch text with the name in front
// ("name: ...") and "!" in front when it is stopped, each word quoted as needed.
std::string editorLine(const Repeater& r);
// The significant lines of a text in the editor's format (full clean-up), each in its
// one written form (canonicalLineText). Throws failures::ValueError as the clean-up does.
std::vector<std::string> editorLines(const std::string& text);
// The same, leaving out each line that names a repeater which an earlier line names
// already, with a message naming both line numbers in `refused`.
std::vector<std::string> editorLines(const std::string& text, std::vector<std::string>& refused);
// The loaded repeater whose launch text launches the same as `line` (no "!"): the same
// words, whatever the quoting, blanks, option order and name place; nullptr when none.
// A line of white space only is a ValueError ("Seeking repeater with null command
// line"); a launch text that cannot be produced ends the search with its failure.
RepeaterPtr findRepeaterOfLine(const std::string& line, const std::vector<RepeaterPtr>& loaded);

// Whether a launch may ask the user to choose among several matching devices.
enum class Questions { Never, Allowed };

// Launches one line ("!" launches then stops, within an open LaunchBatch once the batch
// has confirmed the launch) without the per-kind defaults, never asking
// a question: a launch that would have to ask fails with a clear message instead.
void launchLine(RepeaterShell& cmd, const std::string& line);
// The same, asking where `questions` allows it (an editor with a window of its own while
// the user sits at the console).
void launchLine(RepeaterShell& cmd, const std::string& line, Questions questions);

}  // namespace ondix
