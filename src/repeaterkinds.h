#pragma once
// The repeater kinds this program knows, registered at start-up.

namespace ondix {

// Registers every kind available on this system with the program's registry, in the
// fixed order: the window kind first (where it exists), then the SoX kind. Call once.
void registerRepeaterKinds();

}  // namespace ondix
