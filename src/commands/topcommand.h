#pragma once
// The top command: a live view of the loaded repeaters (level meters with peak hold, delay,
// volume, health) with keys to act on them; one plain snapshot when not at a console.
#include <string>

#include "corekit/commandshell.h"

namespace ondix {

corekit::CommandResult do_top(corekit::CommandShell& cmd, const std::string& args);

extern const char* const kTopHelp;

}  // namespace ondix
