#include "repeaterkinds.h"

#include "sox/soxrepeater.h"
#include "vac/vacrepeater.h"

namespace ondix {

void registerRepeaterKinds() {
  registerVACRepeaterKind();
  registerSoXRepeaterKind();
}

}  // namespace ondix
