#pragma once
// The sfx command: the SoX effect chain that a chain with shortcuts expands to.
#include <string>

#include "repeaters/kindhelp.h"

namespace ondix {

// Writes the expanded chain to standard output, and the profile effects when there are some.
void showEffectChain(const std::string& chain);

// "sfx <chain>", the command the SoX kind adds to the program's.
KindCommand sfxCommand();

}  // namespace ondix
