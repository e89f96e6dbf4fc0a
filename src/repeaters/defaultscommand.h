#pragma once
// The defaults command: shows, sets and clears the default options of each repeater type.
#include <string>

#include "corekit/mycmd.h"

namespace ondix {

class OndixCmd;

// The option that a removal word names ("-/Buffers" or "-/Buffers:6" give "Buffers"), in
// its canonical form. The word without its dash is read as for adding, so a word that
// names no VAC option throws ValueError "Unsupported option: ...".
std::string removedOption(const std::string& word);

corekit::CommandResult do_defaults(OndixCmd& cmd, const std::string& args);

extern const char* const kDefaultsHelp;

}  // namespace ondix
