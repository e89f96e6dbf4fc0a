#pragma once
// The sound server's playback streams (sink inputs) with their owners and volumes, and its
// sinks with their monitors, read through a PulseAudio session: what the repeaters' volume
// and their live meters act on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pulseclient-posix.h"
#include "platform/soundstreams.h"
#include "platform/streamvolume.h"

namespace platform {

struct PlaybackStream {
  std::uint32_t index = 0;  // the sink input's index
  std::uint32_t sink = 0;   // the sink's index
  std::optional<std::uint32_t> processId;
  std::optional<std::uint32_t> module;
  pa_cvolume volume{};
  bool muted = false;
};

struct SinkEntry {
  std::uint32_t index = 0;
  std::string name;
  std::string monitorSource;
};

// Every playback stream of the server; throws failures::IOError when it does not answer.
std::vector<PlaybackStream> listPlaybackStreams(PulseSession& session);
// Every sink of the server; throws failures::IOError when it does not answer.
std::vector<SinkEntry> listSinks(PulseSession& session);
// The stream's volume: the mean of its channels, and its mute.
StreamVolume volumeOf(const PlaybackStream& stream);
// Whether the stream belongs to the owner (its process, or its module).
bool ownedBy(const StreamOwner& owner, const PlaybackStream& stream);

}  // namespace platform
