/*
 * Expands a chain by constructing one SoXFX and prints the result; the sfx command hands its whole
 * argument text to this, so a chain that fails to expand prints nothing.
 */
#include "sox/soxfxcommand.h"

#include "corekit/message.h"
#include "sox/soxfx.h"

namespace ondix {

void showEffectChain(const std::string& chain) {
  SoXFX fx(chain);
  corekit::safePrint(fx.expanded());
  // A later nr word replaces an earlier one's profile, so one line suffices.
  if (!fx.profEffects().empty()) corekit::safePrint("Profile effects: " + fx.profEffects());
}

KindCommand sfxCommand() {
  return {"sfx",
          "Print the actual SoX effects chain that would result from the given chain, which may "
          "include shortcuts.",
          [](const std::string& args) -> corekit::CommandResult {
            showEffectChain(args);
            return {};
          }};
}

}  // namespace ondix
