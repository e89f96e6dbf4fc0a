#include "watch/hiddendrift.h"

#include <algorithm>

namespace ondix::watch {

std::optional<double> hiddenDriftMs(std::optional<double> capturePpm,
                                    std::optional<double> playbackPpm,
                                    std::chrono::steady_clock::duration running) {
  if (!capturePpm || !playbackPpm) return std::nullopt;
  double seconds = std::chrono::duration<double>(running).count();
  // Each second the capture device gives (1 + c) seconds of sound, the playback device
  // takes (1 + p).
  double lead = (*capturePpm - *playbackPpm) / 1e6;
  return std::max(0.0, lead * seconds * 1000.0);
}

}  // namespace ondix::watch
