#pragma once
// The defaults command: shows, sets and clears the default options of each repeater type.
#include <string>

#include "corekit/commandshell.h"

namespace ondix {

class RepeaterShell;

corekit::CommandResult do_defaults(RepeaterShell& cmd, const std::string& args);

// The help of defaults, with the part of every registered kind.
std::string defaultsHelp();

}  // namespace ondix
