#pragma once
// Whether sound gets through a repeater, in four layers a script can test: alive (its
// process or module exists), connected (its streams exist, on the devices it was given),
// flowing (its streams run: not corked, not on a sleeping device, not halted), signal
// (its sound peaks above -60 dBFS); with the delay, the level and the devices as the
// sound server has them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/soundstreams.h"

namespace ondix {

class Repeater;
enum class RepeaterStatus;

// Whether a reading includes the level (which takes about half a second more).
enum class HealthDepth { Streams, StreamsAndLevel };

// One layer's answer; when it is not yes, the short word ls shows for it ("moved") and
// the reason info gives.
enum class Verdict { Yes, No, NotMeasured };
struct LayerReading {
  Verdict verdict = Verdict::NotMeasured;
  std::string word;
  std::string reason;
};

// Whether a repeater follows the clocks of its two devices (the sound server steers it), or
// not: then the sound a faster source gives piles up inside the repeater, where the server's
// delay reading does not see it.
enum class ClockFollow { Follows, DoesNot };

struct RepeaterHealth {
  LayerReading alive, connected, flowing, signal;
  HealthDepth depth = HealthDepth::StreamsAndLevel;  // Streams: the signal was not asked for
  std::optional<double> delayMs;  // through both streams, only when the server measured it
  // What the delay leaves out (the sound a process holds between its streams), or, when
  // there is no delay, why it was not measured; empty when there is nothing to say.
  std::string delayNote;
  // The bound on the delay (Repeater::delayBoundMs), nullopt when it has none.
  std::optional<int> delayBoundMs;
  // What to say when the delay is over its bound (Repeater::lateNote); "" for nothing.
  std::string lateNote;
  std::optional<double> levelDb;              // the playback stream's peak
  ClockFollow clocks = ClockFollow::Follows;  // as its plan says
  // The devices the streams are on, as the server names them (nullopt: no such stream).
  std::optional<std::string> capturedFrom, playedTo;
  // The devices it was given that the server has moved a stream of it off (connected:
  // moved), for a watcher to wait for and relaunch it on.
  std::vector<std::string> movedOff;
};

// Sound below this peak is silence.
inline constexpr double kSignalThresholdDb = -60.0;

// What a repeater's streams should look like: whose they are, and for each direction
// the device it should be on ("" for whatever device the server gives; nullopt when the
// repeater has no stream that way, e.g. it reads or writes a file).
enum class OwnerRun { Running, Halted };
struct StreamPlan {
  platform::StreamOwner owner;
  std::optional<std::string> capture;
  std::optional<std::string> playback;
  OwnerRun run = OwnerRun::Running;  // Halted: its process is stopped (SIGSTOP)
  ClockFollow clocks = ClockFollow::Follows;
};

// The four layers of a living repeater from what the server told of its streams.
RepeaterHealth judgeHealth(const StreamPlan& plan,
                           const std::vector<platform::SoundStream>& streams, HealthDepth depth);

// A repeater whose streams were not read: alive from its status, the rest "not measured"
// for `why`.
RepeaterHealth unmeasuredHealth(RepeaterStatus status, const std::string& why);

// The health of each repeater, in order, read from the server in one survey.
std::vector<RepeaterHealth> readHealth(const std::vector<const Repeater*>& repeaters,
                                       HealthDepth depth);

// The repeaters behind these pointers, for readHealth.
std::vector<const Repeater*> plainPointers(const std::vector<std::shared_ptr<Repeater>>& repeaters);

// Whether the delay was measured and is over its bound.
bool overBound(const RepeaterHealth& h);

// The one word of `ls --health`: the word of the first layer that reads no (closed, lost,
// moved, stalled, suspended, silent), else "late" when the delay is over its bound, else
// "unmeasured" when any layer read was not measured (the level included, unless the
// reading's depth left it out), else "ok".
std::string healthWord(const RepeaterHealth& h);

// The lines `info` adds, each ending in a line end.
std::string healthLines(const RepeaterHealth& h);

// "yes", "no" or "not measured".
std::string verdictWord(Verdict v);

}  // namespace ondix
