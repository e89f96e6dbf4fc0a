#include "repeaterkinds.h"

#include "loop/looprepeater.h"
#include "sox/soxrepeater.h"
#include "vac/vacrepeater.h"

namespace ondix {

void registerRepeaterKinds() {
  registerVACRepeaterKind();
  registerSoXRepeaterKind();
  registerLoopRepeaterKind();
}

}  // namespace ondix
