#pragma once
// What the watch takes from the repeater editor: the significant lines of a text in its
// format, finding a line's loaded repeater, and launching a line without questions.
#include <string>
#include <vector>

#include "repeaters/repeater.h"

namespace ondix {
class OndixCmd;
}

namespace ondix::watch {

std::vector<std::string> significantLines(const std::string& text);
RepeaterPtr repeaterOfLine(const std::string& line, const std::vector<RepeaterPtr>& loaded);
void launchWatchedLine(OndixCmd& cmd, const std::string& line);

}  // namespace ondix::watch
