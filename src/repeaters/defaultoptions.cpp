/*
 * Turns the default-option sections of a configuration tree into option sets and writes such sets
 * back. SoX options are one text under a single key, while VAC options have a key each. Keys may
 * stand in the file in another letter case, so the VAC writer compares them without regard to case
 * and leaves one spelling per option it stores.
 */
#include "repeaters/defaultoptions.h"

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/inifile.h"
#include "repeaters/typewords.h"

namespace ondix {

namespace {

constexpr const char* kSoXKey = "all";

// Deletes every key of the section that names the option, whatever its letter case.
void removeOptionKeys(corekit::IniSection& section, const std::string& option) {
  for (const std::string& key : section.keys())
    if (corekit::equalsIgnoringCase(key, option)) section.remove(key);
}

}  // namespace

SoXOptions defaultSoXOptions(const corekit::IniSection& config) {
  SoXOptions opts;
  // A missing section or key is no error; the set then stays empty.
  if (const corekit::IniSection* section = config.section(defaultsSection("SoX")))
    if (auto all = section->value(kSoXKey)) opts.add(*all);
  return opts;
}

VACOptions defaultVACOptions(const corekit::IniSection& config, const std::string& type) {
  VACOptions opts;
  if (const corekit::IniSection* section = config.section(defaultsSection(type)))
    opts.add(*section);
  opts.clean(VACOptions::IncludeDefaults::Yes);
  return opts;
}

void storeSoXDefaults(corekit::IniSection& user, const SoXOptions& opts) {
  // Shell quoting reads back word for word, whatever the elements hold.
  user.setdefault(defaultsSection("SoX")).set(kSoXKey, corekit::shellJoin(opts.elements()));
}

void storeVACDefaults(corekit::IniSection& user, const std::string& type, const VACOptions& opts,
                      const std::vector<std::string>& removed) {
  corekit::IniSection& section = user.setdefault(defaultsSection(type));
  // An option that was removed and then added again is still in the set, so its key is kept.
  for (const std::string& option : removed)
    if (!opts.contains(option)) removeOptionKeys(section, option);
  for (const auto& [key, value] : opts.mapping()) {
    // Other spellings go first: with BufferMs = 50 in the section and bufferms = 60 to store,
    // BufferMs is deleted, so the two cannot contradict each other. The key spelled exactly alike
    // is left for set to overwrite.
    for (const std::string& other : section.keys())
      if (other != key && corekit::equalsIgnoringCase(other, key)) section.remove(other);
    section.set(key, value);
  }
}

void clearDefaults(corekit::IniSection& user, const std::string& type) {
  user.setSection(defaultsSection(type), corekit::IniSection());
}

}  // namespace ondix
