// The help text of the launch command: what every type shares, then each registered
// kind's own section, in registration order. A tab indents a nested item.
#include "commands/launchcommand.h"
#include "repeaters/typewords.h"

namespace ondix {

std::string launchHelp() {
  std::string text =
      "Launch a new or saved repeater, possibly while updating a saved copy.\n"
      "[launch] <type> <source> <dest> [:<name>] [<options>]\n"
      "\tLoads and starts a repeater of that type, in the forms its section below shows.\n"
      "\tIf <name> is given, saves this repeater in the ini file.\n"
      "\tA repeater should not be named " +
      typeList("or") +
      " (case insensitive).\n"
      "launch [<name> [<name> ...]]\n"
      "\tLaunch one or more saved repeaters of any supported type.\n"
      "\tIf no arguments are given, a list of saved repeaters is shown.\n"
      "\tNamed repeaters that are already loaded are not included in the list.\n"
      "<source> and <dest> are source and destination device name specs.\n"
      "<options> are command-line options for the repeater type being loaded.\n"
      "Any default options for the repeater type are included but may be overridden.\n";
  for (const auto& kind : repeaterRegistry().kinds()) text += kind->launchHelp() + "\n";
  return text + "See also the " + typeList("and") + " shortcut commands.";
}

}  // namespace ondix
