// How a SoX launch line tells SoX's options from its endpoints and effects: by the one
// reading of SoX's options (sox/soxoptionwords.h).
#include "sox/soxkind.h"
#include "sox/soxoptionwords.h"

namespace ondix {

std::size_t SoXKind::optionLength(const std::vector<std::string>& words, std::size_t at,
                                  std::size_t endpointsRead, std::size_t othersRead) const {
  // Between the endpoints, and from the first effect on, every word is no option.
  if (endpointsRead == 1 || othersRead > 0) return 0;
  std::optional<SoXOptionWord> option = soxOptionAt(words, at);
  return option ? option->width : 0;
}

}  // namespace ondix
