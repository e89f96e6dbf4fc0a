#pragma once
// The playback volume of a repeater's own stream, read and set through the sound server,
// whose stream memory keeps it with the stream's name across launches.
#include <functional>
#include <optional>
#include <vector>

#include "platform/soundstreams.h"

namespace platform {

// A stream's volume: `level` is the server's volume over its normal one (1.0 is 100 %,
// on the server's cubic scale, as mixers show percentages).
struct StreamVolume {
  double level = 1.0;
  bool muted = false;
  bool operator==(const StreamVolume&) const = default;
};

// The volume of each owner's playback stream, in the owners' order (the first stream of
// an owner with several); nullopt where there is none, and for all when the server cannot
// be reached or the system has no stream volumes. One connection for all.
std::vector<std::optional<StreamVolume>> readStreamVolumes(const std::vector<StreamOwner>& owners);

// Sets every playback stream of `owner` to what `change` makes of its volume now, and
// returns the new volume. Throws failures::LookupError when the owner has no playback
// stream, IOError when the server fails, UnsupportedError where the system has no stream
// volumes.
StreamVolume changeStreamVolume(const StreamOwner& owner,
                                const std::function<StreamVolume(const StreamVolume&)>& change);

}  // namespace platform
