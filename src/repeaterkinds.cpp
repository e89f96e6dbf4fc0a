#include "repeaterkinds.h"

#include "soxrepeater.h"

namespace ondix {

void registerRepeaterKinds() { registerSoXRepeaterKind(); }

}  // namespace ondix
