#include "sox/soxdefaults.h"

#include "corekit/argsplit.h"
#include "corekit/inifile.h"
#include "repeaters/typewords.h"

namespace ondix {

namespace {
constexpr const char* kSoXKey = "all";
}

SoXOptions defaultSoXOptions(const corekit::IniSection& config) {
  SoXOptions opts;
  if (const corekit::IniSection* section = config.section(defaultsSection("SoX")))
    if (auto all = section->value(kSoXKey)) opts.add(*all);
  return opts;
}

void storeSoXDefaults(corekit::IniSection& user, const SoXOptions& opts) {
  // Shell quoting reads back word for word, whatever the elements hold.
  user.setdefault(defaultsSection("SoX")).set(kSoXKey, corekit::shellJoin(opts.elements()));
}

}  // namespace ondix
