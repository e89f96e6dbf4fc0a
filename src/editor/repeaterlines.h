#pragma once
// Repeaters as lines of the repeater editor's text, and lines back into repeaters: the
// line of a loaded repeater, the order in which a line is launched, finding the repeater
// of a line, and launching one line.
#include <string>
#include <vector>

#include "repeaters/repeater.h"

namespace ondix {

class OndixCmd;

// The editor line of a loaded repeater: its launch text (blanks between words collapsed)
// with a trailing ":name" moved to the front ("name: ...") and "!" in front when it is
// stopped.
std::string editorLine(const Repeater& r);
// A launch text with a trailing name (white space, a colon and a name without white
// space) moved to the front as "name: rest"; other texts unchanged.
std::string nameToFront(const std::string& text);
// Every run of blanks and tabs that separates words (outside quotes, not after a
// backslash) made one blank, so that lines that launch the same words compare equal.
std::string collapseBlanks(const std::string& line);
// A significant line brought back into launch-text order ("name: rest" -> "rest :name"),
// a leading "!" kept in front, blanks between words collapsed.
std::string launchOrder(const std::string& line);
// The significant lines of a text in the editor's format (full clean-up, names moved back).
// Throws failures::ValueError as the clean-up does.
std::vector<std::string> editorLines(const std::string& text);
// The loaded repeater whose launch text equals `line` (no "!"), blanks and tabs ignored;
// nullptr when none. A line of white space only is a ValueError ("Seeking repeater with
// null command line"); a launch text that cannot be produced ends the search with its
// failure.
RepeaterPtr findRepeaterOfLine(const std::string& line, const std::vector<RepeaterPtr>& loaded);

// Whether a launch may ask the user to choose among several matching devices.
enum class Questions { Never, Allowed };

// Launches one line (launch-text order; "!" launches then stops, within an open LaunchBatch
// once the batch has confirmed the launch) through the launch
// command with the per-kind defaults switched off and restored afterwards, never asking
// a question: a launch that would have to ask fails with a clear message instead.
void launchLine(OndixCmd& cmd, const std::string& line);
// The same, asking where `questions` allows it (an editor with a window of its own while
// the user sits at the console).
void launchLine(OndixCmd& cmd, const std::string& line, Questions questions);

}  // namespace ondix
