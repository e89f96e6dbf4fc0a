#include "repeaterkinds.h"

// The kinds, one line each, in the order listings take them: the folder under src/ that
// holds the kind and the function there that registers it. A kind is its folder and its
// line here; the build refuses a folder without a line (scripts/check_sources.py).
#define ONDIX_REPEATER_KINDS(KIND)     \
  KIND(vac, registerVACRepeaterKind)   \
  KIND(sox, registerSoXRepeaterKind)   \
  KIND(loop, registerLoopRepeaterKind) \
  /* the end of the list */

namespace ondix {

#define ONDIX_DECLARE_KIND(folder, registerKind) void registerKind();
ONDIX_REPEATER_KINDS(ONDIX_DECLARE_KIND)

void registerRepeaterKinds() {
#define ONDIX_REGISTER_KIND(folder, registerKind) registerKind();
  ONDIX_REPEATER_KINDS(ONDIX_REGISTER_KIND)
}

}  // namespace ondix
