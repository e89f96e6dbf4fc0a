#pragma once
// A repeater's volume: the playback volume of its own stream in the sound server, the
// words that set it, and how it is shown.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streamvolume.h"

namespace ondix {

class Repeater;

// The loudest level a volume may be set to: 200 %.
inline constexpr double kLoudestLevel = 2.0;

// A volume as typed: a level in percent or decibels, a change by percentage points or
// decibels (a word with a sign), mute or unmute.
struct VolumeChange {
  enum class Kind { Percent, Decibels, Mute, Unmute };
  enum class Way { Set, By };
  Kind kind = Kind::Percent;
  Way way = Way::Set;
  double amount = 0;
};

// The words the volume command takes, for its help and its refusals.
inline constexpr const char* kVolumeForms =
    "a level (50%, 0dB), a change (+10%, -6dB, +3dB), mute or unmute";

// Reads one volume word, letter case ignored; throws failures::ValueError naming the
// accepted forms when it is none of them.
VolumeChange parseVolumeChange(std::string_view word);

// The volume that `change` makes of `now`, its level kept between 0 and kLoudestLevel.
platform::StreamVolume applyVolumeChange(const platform::StreamVolume& now,
                                         const VolumeChange& change);

// The level in percent, rounded, and in decibels (nullopt for silence, minus infinity).
int volumePercent(const platform::StreamVolume& v);
std::optional<double> volumeDecibels(const platform::StreamVolume& v);
// "50% (-18.1 dB)", with ", muted" when muted.
std::string volumeText(const platform::StreamVolume& v);

// The volume of each repeater's playback stream, in order (one connection for all);
// nullopt for a repeater without one (its kind or build has none, it plays to a file)
// and for all when the sound server cannot be reached.
std::vector<std::optional<platform::StreamVolume>> readVolumes(
    const std::vector<const Repeater*>& repeaters);

// The repeater's volume now; throws as changeVolume does.
platform::StreamVolume currentVolume(const Repeater& r);

// Changes the repeater's volume and returns the new one. Throws UnsupportedError when the
// repeater has no stream volume (its kind, its build, a file or no device to play to),
// LookupError when the server has no playback stream of it, IOError when the server fails.
platform::StreamVolume changeVolume(const Repeater& r, const VolumeChange& change);

}  // namespace ondix
