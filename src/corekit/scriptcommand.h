#pragma once
// The escape command: "script <text>" (or "!<text>" at the start of a line) runs a line of
// the expression language, which reads the configuration and the shell's settings.
#include "corekit/commandshell.h"

namespace corekit {

// Adds the unlisted command "script" to the shell, with an interpreter whose variables
// last as long as the shell.
void allowScript(CommandShell& shell);

}  // namespace corekit
