#pragma once
// The delete command: removes saved repeaters from the user's own file.
#include <string>
#include <vector>

#include "corekit/commandshell.h"

namespace ondix {

class RepeaterShell;

// The names that match at least one word, each once, in the order of `names`. A word
// beginning with "r:" (either case) is a regular expression (corekit::TextPattern) searched
// in the name; any other word must be contained in the name; letter case is ignored
// throughout. Throws ValueError for an invalid expression, before any name is matched.
std::vector<std::string> matchingNames(const std::vector<std::string>& names,
                                       const std::vector<std::string>& words);

corekit::CommandResult do_delete(RepeaterShell& cmd, const std::string& args);

extern const char* const kDeleteHelp;

}  // namespace ondix
