/*
 * Defines the two fixed texts declared in the header, the banner's description and the
 * command-line help, as plain constants with no code to run.
 */
#include "appinfo.h"

namespace ondix {
// Has no newline at its end, unlike kCommandLineUse, so whatever prints it must end the line
// itself.
const char* const kDescription =
    "Ondix manages audio repeaters: SoX processes and the Audio Repeater windows of\n"
    "Virtual Audio Cable, carrying sound from one device or file to another.";

// Adjacent literals join into one string, so a line ends only where "\n" is written. Nothing ties
// the exit statuses and options told here to the code that carries them out; a change there needs
// the same change in this text.
const char* const kCommandLineUse =
    "Usage: ondix [--help | --version | COMMAND [ARGUMENT...]]\n"
    "\n"
    "Without arguments, Ondix shows its prompt (Ondix> ) and runs the commands typed\n"
    "there until quit, exit or the end of input.\n"
    "With arguments, it runs them as one command and ends; each argument reaches the\n"
    "command as one word, whatever it holds (blanks, quotes, backslashes). The exit\n"
    "status is then the command's result: 0 when the command gives nothing, 1 for a true\n"
    "result, a whole number as it is, and 1 for a text, which goes to the error output;\n"
    "apply gives 1 when any line failed. A command that failed ends with status 2, and\n"
    "its error line (or \"*** Unknown syntax\") goes to the error output.\n"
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
