#pragma once
// What a repeater kind tells users of itself besides its repeaters: its parts of the help
// texts that speak of every kind, and the commands it adds to the program's.
#include <string>

#include "corekit/commandshell.h"

namespace ondix {

// A kind's part of the defaults help, each in the kind's own words.
struct DefaultsHelp {
  std::string repeaters;  // what its repeaters are, for the first line: "SoX processes"
  std::string form;       // the command's form for its types: "defaults SoX [options...]"
  std::string words;      // what the words typed after its type do (lines); may be empty
  std::string examples;   // example command lines, one a line
};

// A command a kind adds to the program's command table (the SoX kind's "sfx"): its word,
// what "help <word>" shows, and what it does with its argument text.
struct KindCommand {
  std::string word;
  std::string help;
  corekit::CommandShell::Handler run;
};

}  // namespace ondix
