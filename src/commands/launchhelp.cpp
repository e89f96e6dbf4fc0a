// Help texts of the launch command and its shortcuts. A tab indents a nested item.
#include "commands/launchcommand.h"

namespace ondix {

const char* const kLaunchHelp =
    "Launch a new or saved repeater, possibly while updating a saved copy.\n"
    "launch KS|MME, or just KS or MME\n"
    "\tLaunches a repeater visibly for manual setup and start.\n"
    "[launch] KS|MME <name>\n"
    "\tSame but includes a custom repeater name (window title).\n"
    "\tThis does not save the repeater in the ini file.\n"
    "[launch] KS|MME <source> <dest> [[:]<name>] [<options>]\n"
    "[launch] SoX <source> <dest> [:<name>] [<options>]\n"
    "\tLoads and starts an MME or KS rpeater (minimized to systray) or SoX process "
    "(windowless).\n"
    "\tIf <name> is given (leading colon optional for MME and KS repeaters), saves this "
    "repeater in the ini file.\n"
    "\tA repeater should not be named MME, KS, or SoX (case insensitive).\n"
    "launch [<name> [<name> ...]]\n"
    "\tLaunch one or more saved repeaters of any supported type.\n"
    "\tIf no arguments are given, a list of saved repeaters is shown.\n"
    "\tNamed repeaters that are already loaded are not included in the list.\n"
    "<source> and <dest> are source and destination device name specs. File names/paths are "
    "allowed for SoX.\n"
    "<options> are command-line options for the repeater type being loaded. For Sox, this "
    "includes effects.\n"
    "Any default options for the repeater type are included but may be overridden.\n"
    "For MME and KS repeaters:\n"
    "\t- Options may freely be mixed in among source/dest/name (deprecated and may go away).\n"
    "\t- If /Input, /Output, or /WindowName appear, source/dest/name override them.\n"
    "\t- If present, /AutoStart and /CloseInstance are ignored.\n"
    "For SoX:\n"
    "\t- By default, <source> and <dest> are inserted before the first option without a "
    "leading dash (-).\n"
    "\t- If this is a problem, use \"waveIn\" and \"waveOut\" to mark where to put these.\n"
    "See also the MME, KS, and SoX shortcut commands.";

}  // namespace ondix
