/*
 * Converts between the per-type defaults sections of the configuration and VACOptions sets.
 * Reading passes a section through the set's own parser, which rejects unknown keys, and then
 * drops what may not be a default. Writing changes the keys of the user tree that belong to the
 * given options or removals. removedOption supplies the canonical names that the list of removals
 * holds.
 */
#include "vac/vacdefaults.h"

#include "corekit/casefold.h"
#include "corekit/inifile.h"
#include "repeaters/typewords.h"

namespace ondix {

namespace {

// Deletes every key of the section that names the option, whatever its letter case.
void removeOptionKeys(corekit::IniSection& section, const std::string& option) {
  for (const std::string& key : section.keys())
    if (corekit::equalsIgnoringCase(key, option)) section.remove(key);
}

}  // namespace

VACOptions defaultVACOptions(const corekit::IniSection& config, const std::string& type) {
  VACOptions opts;
  if (const corekit::IniSection* section = config.section(defaultsSection(type)))
    opts.add(*section);
  opts.clean(VACOptions::IncludeDefaults::Yes);
  return opts;
}

void storeVACDefaults(corekit::IniSection& user, const std::string& type, const VACOptions& opts,
                      const std::vector<std::string>& removed) {
  corekit::IniSection& section = user.setdefault(defaultsSection(type));
  // An option removed and then added again by a later word is still in opts, so its key is left
  // for the loop below to update.
  for (const std::string& option : removed)
    if (!opts.contains(option)) removeOptionKeys(section, option);
  for (const auto& [key, value] : opts.mapping()) {
    for (const std::string& other : section.keys())
      if (other != key && corekit::equalsIgnoringCase(other, key)) section.remove(other);
    section.set(key, value);
  }
}

std::string removedOption(const std::string& word) {
  // For "-/Buffers:6" the set is built from "/Buffers:6" and holds one entry, "buffers", which
  // canonicalName turns back into "Buffers".
  VACOptions named(std::vector<std::string>{word.substr(word.starts_with("-") ? 1 : 0)});
  return std::string(*VACOptions::canonicalName(named.mapping().begin()->first));
}

}  // namespace ondix
