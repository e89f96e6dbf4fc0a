#pragma once
// The sfx command: the SoX effect chain that a chain with shortcuts expands to.
#include <string>

#include "corekit/commandshell.h"

namespace ondix {

// Writes the expanded chain to standard output, and the profile effects when there are some.
void showEffectChain(const std::string& chain);

corekit::CommandResult do_sfx(corekit::CommandShell& shell, const std::string& args);

extern const char* const kSfxHelp;

}  // namespace ondix
