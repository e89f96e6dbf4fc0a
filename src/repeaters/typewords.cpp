/*
 * Derives type words and their phrases from the repeater registry, which is read anew on each
 * call, and names the configuration section that holds a type's defaults.
 */
#include "repeaters/typewords.h"

#include "corekit/casefold.h"
#include "corekit/inifile.h"
#include "repeaters/repeater.h"

namespace ondix {

std::vector<std::string> typeOrder() {
  std::vector<std::string> types;
  for (const auto& kind : repeaterRegistry().kinds())
    for (std::string& word : kind->typeWords()) types.push_back(std::move(word));
  return types;
}

std::string typeList(std::string_view conjunction) {
  std::vector<std::string> types = typeOrder();
  std::string list;
  for (std::size_t k = 0; k < types.size(); ++k) {
    // Two words get no comma, "A or B"; three or more get one before the conjunction too, "A, B,
    // or C".
    if (k > 0) list += types.size() > 2 ? ", " : " ";
    if (k > 0 && k + 1 == types.size()) list += std::string(conjunction) + " ";
    list += types[k];
  }
  return list;
}

// Returns the registry's spelling rather than the caller's.
std::string typeWord(std::string_view word) {
  for (const std::string& type : typeOrder())
    if (corekit::equalsIgnoringCase(word, type)) return type;
  return {};
}

std::string defaultsSection(std::string_view type) {
  return "Default" + std::string(type) + "Options";
}

void clearDefaults(corekit::IniSection& user, const std::string& type) {
  user.setSection(defaultsSection(type), corekit::IniSection());
}

}  // namespace ondix
