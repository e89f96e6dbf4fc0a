#pragma once
// The SoX defaults in the configuration:
//   [DefaultSoXOptions]   all = <SoX options and effects, as typed on a SoX command line>
#include "sox/soxoptions.h"

namespace corekit {
class IniSection;
}

namespace ondix {

// The SoX defaults of a configuration tree (its root holds the sections): the text of
// key `all`, split by shell rules and merged; empty when the section or key is missing.
SoXOptions defaultSoXOptions(const corekit::IniSection& config);

// Stores the SoX defaults in the user tree as the text that reads back as this very set.
void storeSoXDefaults(corekit::IniSection& user, const SoXOptions& opts);

}  // namespace ondix
