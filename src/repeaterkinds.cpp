#include "repeaterkinds.h"

#ifndef _WIN32
#include "loop/looprepeater.h"
#endif
#include "sox/soxrepeater.h"
#include "vac/vacrepeater.h"

namespace ondix {

void registerRepeaterKinds() {
  registerVACRepeaterKind();
  registerSoXRepeaterKind();
#ifndef _WIN32
  registerLoopRepeaterKind();
#endif
}

}  // namespace ondix
