// What the SoX kind tells users of itself: its parts of the help texts and its command.
#include "sox/soxfxcommand.h"
#include "sox/soxkind.h"

namespace ondix {

// The synopsis here also stands in the error launchLine throws for a missing source or
// destination; a change to one needs the same change in the other.
std::string SoXKind::launchHelp() const {
  return "For SoX:\n"
         "[launch] SoX <source> <dest> [:<name>] [<options>]\n"
         "\tLoads and starts a SoX process (windowless).\n"
         "\tFile names/paths are allowed for <source> and <dest>; <options> include effects.\n"
         "\t- By default, <source> and <dest> are inserted before the first option without a "
         "leading dash (-).\n"
         "\t- If this is a problem, use \"waveIn\" and \"waveOut\" to mark where to put these.";
}

// Designated initializers must keep the order in which DefaultsHelp declares its fields. The
// merging that `words` describes happens when changeDefaults adds the typed words to the saved
// set.
DefaultsHelp SoXKind::defaultsHelp() const {
  return {.repeaters = "SoX processes",
          .form = "defaults SoX [options...]",
          .words =
              "SoX options must include leading dashes as appropriate for SoX; they go "
              "before the effects already saved, and one replaces an earlier one of the "
              "same setting (-S replaces -q).",
          .examples = "defaults SoX --input-buffer 32 --buffer 1024"};
}

std::string SoXKind::stopHelp() const {
  return "SoX: a SoX repeater cannot stop; a SoX line with a ! fails.";
}

// Built anew at each call, so the caller owns the list.
std::vector<KindCommand> SoXKind::commands() const { return {sfxCommand()}; }

}  // namespace ondix
