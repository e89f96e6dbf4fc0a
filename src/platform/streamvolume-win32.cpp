// Windows: the repeaters' streams are not reached one by one, so they have no volume here.
#include "failures/failures.h"
#include "platform/streamvolume.h"

namespace platform {

std::vector<std::optional<StreamVolume>> readStreamVolumes(const std::vector<StreamOwner>& owners) {
  return std::vector<std::optional<StreamVolume>>(owners.size());
}

StreamVolume changeStreamVolume(const StreamOwner&,
                                const std::function<StreamVolume(const StreamVolume&)>&) {
  throw failures::UnsupportedError("Repeater volumes are not available in the Windows build");
}

}  // namespace platform
