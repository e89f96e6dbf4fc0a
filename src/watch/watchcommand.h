#pragma once
// The commands watch and autostart.
#include <string>

#include "corekit/commandshell.h"

namespace ondix {
class RepeaterShell;

corekit::CommandResult do_watch(RepeaterShell& cmd, const std::string& args);
corekit::CommandResult do_autostart(RepeaterShell& cmd, const std::string& args);

extern const char* const kWatchHelp;
extern const char* const kAutostartHelp;

namespace watch {
// The one path a command takes: the text trimmed, surrounding double quotes taken away
// and '\"' read as '"' (as the program's command line hands a quoted word over).
std::string pathArgument(const std::string& args);
}  // namespace watch

}  // namespace ondix
