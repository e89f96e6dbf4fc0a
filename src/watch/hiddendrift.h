#pragma once
// The sound a repeater that follows neither device's clock has piled up where the server
// does not see it: what its capture device gave beyond what its playback device took, over
// the time it has run.
#include <chrono>
#include <optional>

namespace ondix::watch {

// Milliseconds piled up after `running`, from how fast (ppm) each device runs; nullopt
// until both rates are known. Nothing piles up when the capture device is the slower: the
// repeater then runs dry now and then instead of falling behind.
std::optional<double> hiddenDriftMs(std::optional<double> capturePpm,
                                    std::optional<double> playbackPpm,
                                    std::chrono::steady_clock::duration running);

}  // namespace ondix::watch
