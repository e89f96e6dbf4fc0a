// Windows: the repeaters' streams are not reached one by one, so there are no live levels.
#include "failures/failures.h"
#include "platform/livelevels.h"

namespace platform {

struct LiveLevels::State {};

LiveLevels::LiveLevels() {
  throw failures::UnsupportedError("the streams of repeaters are not measured on Windows");
}
LiveLevels::~LiveLevels() = default;
std::string LiveLevels::serverName() const { return ""; }
std::vector<std::optional<StreamVolume>> LiveLevels::follow(
    const std::vector<StreamOwner>& owners) {
  return std::vector<std::optional<StreamVolume>>(owners.size());
}
bool LiveLevels::takeChanges() { return false; }
std::vector<std::optional<double>> LiveLevels::takePeaks() { return {}; }
bool LiveLevels::connected() const { return false; }

}  // namespace platform
