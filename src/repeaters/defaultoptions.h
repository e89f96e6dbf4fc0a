#pragma once
// The per-type default options in the configuration: read by every launch of a new
// repeater and by the defaults command, written only by the defaults command.
//
//   [DefaultSoXOptions]   all = <SoX options and effects, as typed on a SoX command line>
//   [DefaultMMEOptions]   one key per VAC option, its lower-case name: bufferms = 50
//   [DefaultKSOptions]    the same for KS
#include <string>
#include <vector>

#include "sox/soxoptions.h"
#include "vac/vacoptions.h"

namespace corekit {
class IniSection;
}

namespace ondix {

// The SoX defaults of a configuration tree (its root holds the sections): the text of
// key `all`, split by shell rules and merged; empty when the section or key is missing.
SoXOptions defaultSoXOptions(const corekit::IniSection& config);

// The defaults of "MME" or "KS": the whole section, without Input, Output, WindowName and
// AutoStart, which are never defaults. Throws ValueError "Unsupported option: <key>" for a
// key that names no VAC option.
VACOptions defaultVACOptions(const corekit::IniSection& config, const std::string& type);

// Stores the SoX defaults in the user tree as the text that reads back as this very set.
void storeSoXDefaults(corekit::IniSection& user, const SoXOptions& opts);

// Stores MME or KS defaults in the user tree: each option of the set under its lower-case
// name (a key for the same option in another letter case is replaced), each option of
// `removed` (canonical names) that the set no longer holds deleted in any letter case;
// other keys stay as they are.
void storeVACDefaults(corekit::IniSection& user, const std::string& type, const VACOptions& opts,
                      const std::vector<std::string>& removed);

// Replaces the type's section in the user tree by an empty one.
void clearDefaults(corekit::IniSection& user, const std::string& type);

}  // namespace ondix
