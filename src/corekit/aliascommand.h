#pragma once
// The alias command: defines, shows, lists and removes the aliases of the user file (the
// shell's command loop expands them, corekit/aliases.h).
#include "corekit/commandshell.h"

namespace corekit {

// Adds "alias" to the shell; its changes go to the user file of the shell's configuration.
void addAliasCommand(CommandShell& shell);

}  // namespace corekit
