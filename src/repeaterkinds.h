#pragma once
// The repeater kinds this program knows, registered at start-up.

namespace ondix {

// Registers every kind with the program's registry, in the order of its list in
// repeaterkinds.cpp: the window kind first, then the SoX kind, then the loop kind. Call once.
void registerRepeaterKinds();

}  // namespace ondix
