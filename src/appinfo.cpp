#include "appinfo.h"

namespace ondix {
const char* const kDescription =
    "Ondix manages audio repeaters: SoX processes and the Audio Repeater windows of\n"
    "Virtual Audio Cable, carrying sound from one device or file to another.";

const char* const kCommandLineUse =
    "Usage: ondix [--help | --version | COMMAND [ARGUMENT...]]\n"
    "\n"
    "Without arguments, Ondix shows its prompt (Ondix> ) and runs the commands typed\n"
    "there until quit, exit or the end of input.\n"
    "With arguments, it runs them as one command line and ends. The exit status is then\n"
    "the command's result: 0 when the command gives nothing (a failed command too: its\n"
    "error line says why), 1 for a true result, a whole number as it is, and 1 for a\n"
    "text, which goes to the error output.\n"
    "\n"
    "Options:\n"
    "  --help      print this help and end\n"
    "  --version   print the program name and revision and end\n"
    "\n"
    "Examples:\n"
    "  ondix sox -d cable1 :desk   launch a SoX repeater and save it as \"desk\"\n"
    "  ondix ls --json             the loaded repeaters as JSON, for scripts\n"
    "  ondix close desk            close it\n";
}  // namespace ondix
