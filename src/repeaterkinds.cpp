#include "repeaterkinds.h"

#include "sox/soxrepeater.h"

namespace ondix {

void registerRepeaterKinds() { registerSoXRepeaterKind(); }

}  // namespace ondix
