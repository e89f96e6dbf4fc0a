#pragma once
// The MME and KS defaults in the configuration:
//   [DefaultMMEOptions]   one key per VAC option, its lower-case name: bufferms = 50
//   [DefaultKSOptions]    the same for KS
#include <string>
#include <vector>

#include "vac/vacoptions.h"

namespace corekit {
class IniSection;
}

namespace ondix {

// The defaults of "MME" or "KS": the whole section, without Input, Output, WindowName and
// AutoStart, which are never defaults. Throws ValueError "Unsupported option: <key>" for a
// key that names no VAC option.
VACOptions defaultVACOptions(const corekit::IniSection& config, const std::string& type);

// Stores MME or KS defaults in the user tree: each option of the set under its lower-case
// name (a key for the same option in another letter case is replaced), each option of
// `removed` (canonical names) that the set no longer holds deleted in any letter case;
// other keys stay as they are.
void storeVACDefaults(corekit::IniSection& user, const std::string& type, const VACOptions& opts,
                      const std::vector<std::string>& removed);

// The option that a removal word names ("-/Buffers" or "-/Buffers:6" give "Buffers"), in
// its canonical form. The word without its dash is read as for adding, so a word that
// names no VAC option throws ValueError "Unsupported option: ...".
std::string removedOption(const std::string& word);

}  // namespace ondix
