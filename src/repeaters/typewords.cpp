#include "repeaters/typewords.h"

#include "corekit/casefold.h"

namespace ondix {

std::string typeWord(std::string_view word) {
  for (std::string_view type : kTypeOrder)
    if (corekit::equalsIgnoringCase(word, type)) return std::string(type);
  if (corekit::equalsIgnoringCase(word, "Loop")) return "Loop";
  return {};
}

std::string defaultsSection(std::string_view type) {
  return "Default" + std::string(type) + "Options";
}

}  // namespace ondix
