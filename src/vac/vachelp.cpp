// What the VAC kind tells users of itself: its parts of the help texts.
#include "vac/vacrepeater.h"

namespace ondix {

// These rules mirror launchLine and must change with it: a lone word becomes the window title, and
// a named repeater is saved just in the branch that chooses devices. Source and destination
// override /Input and /Output because they are selected in the dialog after the program has opened
// with its options.
std::string VACRepeaterKind::launchHelp() const {
  return "For MME and KS repeaters:\n"
         "launch KS|MME, or just KS or MME\n"
         "\tLaunches a repeater visibly for manual setup and start.\n"
         "[launch] KS|MME <name>\n"
         "\tSame but includes a custom repeater name (window title).\n"
         "\tThis does not save the repeater in the ini file.\n"
         "[launch] KS|MME <source> <dest> [[:]<name>] [<options>]\n"
         "\tLoads and starts an MME or KS repeater (minimized to systray).\n"
         "\tThe leading colon of <name> is optional.\n"
         "\t- Options may freely be mixed in among source/dest/name (deprecated and may go "
         "away).\n"
         "\t- If /Input, /Output, or /WindowName appear, source/dest/name override them.\n"
         "\t- If present, /AutoStart and /CloseInstance are ignored.";
}

// changeDefaults applies the words from left to right, so the last word for an option decides. In
// the second example "-/Buffers" needs no value.
DefaultsHelp VACRepeaterKind::defaultsHelp() const {
  return {.repeaters = "KS and MME repeaters",
          .form = "defaults [KS|MME [[-]/option:value [[-]/option:value...]]]",
          .words =
              "Each option after KS or MME is added/updated, or removed if preceded by a "
              "dash.",
          .examples =
              "defaults MME /BufferMs:50 /Buffers:6\n"
              "defaults MME -/Buffers\n"
              "defaults KS -"};
}

// One button serves both directions, which is why setRunning compares the current state before it
// clicks.
std::string VACRepeaterKind::stopHelp() const {
  return "MME and KS: the VAC repeater stops or starts (its Stop or Start button).";
}

}  // namespace ondix
