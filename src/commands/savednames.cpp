/*
 * Reads the saved repeater names from the configuration and answers ls when its argument text
 * holds --saved.
 */
#include "commands/savednames.h"

#include <algorithm>

#include "corekit/argsplit.h"
#include "corekit/conf.h"
#include "corekit/errors.h"

namespace ondix {

std::vector<std::string> savedRepeaterNames() {
  std::vector<std::string> names;
  // Without a Repeaters section the list stays empty.
  if (const corekit::IniSection* saved = corekit::conf().merged().section("Repeaters"))
    for (const auto& [name, entry] : saved->sections()) names.push_back(name);
  return names;
}

std::optional<std::vector<std::string>> savedNamesListing(const std::string& args) {
  std::vector<std::string> words = corekit::splitArgs(args);
  if (std::find(words.begin(), words.end(), kSavedOption) == words.end()) return std::nullopt;
  // A repeated --saved also counts as another word and throws.
  if (words.size() != 1) throw corekit::CommandError("--saved takes no other words");
  return savedRepeaterNames();
}

}  // namespace ondix
