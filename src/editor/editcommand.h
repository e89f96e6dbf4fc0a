#pragma once
// The edit and apply commands: the loaded repeaters as lines in an editor, applied on every
// save; and a file of such lines applied at once.
#include <string>

#include "corekit/commandshell.h"

namespace ondix {

class RepeaterShell;

corekit::CommandResult do_edit(RepeaterShell& cmd, const std::string& args);
corekit::CommandResult do_apply(RepeaterShell& cmd, const std::string& args);

// The help of edit, with what "!" does to the repeaters of every registered kind.
std::string editHelp();
extern const char* const kApplyHelp;

}  // namespace ondix
