// What the loop kind tells users of itself: its parts of the help texts.
#include "loop/loopoptions.h"
#include "loop/looprepeater.h"

namespace ondix {

// The fallback latency comes from the constant, so the text follows a change of it. std::to_string
// also yields the std::string that lets + join the pieces, as two literals cannot be added.
std::string LoopRepeaterKind::launchHelp() const {
  return "For loops (Linux):\n"
         "[launch] Loop [<source> [<sink>]] [--latency MS] [:<name>]\n"
         "\tLoads the sound server's own loopback from a source to a sink.\n"
         "\tDevices are chosen as for SoX (a part of a name, a monitor, a numbered choice when "
         "several match or none is given); files and pipes are for SoX.\n"
         "\t--latency is the delay the loop aims at, in milliseconds (default from "
         "[DefaultLoopOptions], else " +
         std::to_string(kDefaultLoopLatencyMs) + "); a loop takes no effects.";
}

DefaultsHelp LoopRepeaterKind::defaultsHelp() const {
  // Designated initializers must keep the order in which DefaultsHelp declares its fields, or this
  // does not compile.
  return {.repeaters = "Loop repeaters",
          .form = "defaults Loop [--latency MS]",
          .words = "--latency after Loop is the delay new loops aim at, in milliseconds.",
          .examples = "defaults Loop --latency 40"};
}

// Stopping mutes the streams, so the text explains what ls then shows.
std::string LoopRepeaterKind::stopHelp() const {
  return "Loop: the loop's streams are muted or unmuted (ls shows a muted loop Stopped).";
}

}  // namespace ondix
