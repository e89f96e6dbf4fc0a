#pragma once
// The repeater kinds this program knows, registered at start-up.

namespace ondix {

// Registers every kind available on this system with the program's registry, in the
// fixed order: the window kind first, then the SoX kind, then the loop kind. Call once.
void registerRepeaterKinds();

}  // namespace ondix
