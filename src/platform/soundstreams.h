#pragma once
// The sound server's view of running repeaters: the streams a process or a server module
// has, the devices they are really on, their state and delay, and, only when asked, the
// peak level of the sound each playback stream carries.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Whose streams, in the sound server's own terms: those a process opened (the stream's
// application.process.id), or those a server module made (the stream's owner module).
struct StreamOwner {
  enum class Kind { Process, Module };
  Kind kind;
  std::uint32_t id;
  bool operator==(const StreamOwner&) const = default;
};

// A capture stream (source output) takes sound from a source; a playback stream (sink
// input) gives it to a sink.
enum class StreamDirection { Capture, Playback };

// Running, held by its owner (corked), or on a device that sleeps (suspended).
enum class StreamState { Running, Corked, Suspended };

// Whether the server plays a stream's sound or silences it (muted).
enum class StreamMuting { Audible, Muted };

// One stream as the server has it now.
struct SoundStream {
  StreamDirection direction;
  std::string device;  // the name of the source or sink it is on
  StreamState state;
  double delayMs = 0;  // its buffer and its device's latency (see delayNotTold)
  // The peak over the measuring window in dBFS (never below kQuietestDb); only for a
  // playback stream and only when the level was asked for and could be read.
  std::optional<double> peakDb;
  // Why peakDb is missing on a playback stream whose level was asked for: what failed.
  std::string levelNotRead;
  // Why delayMs is no measure (the server tells no delay of its streams); empty when it is.
  std::string delayNotTold;
  StreamMuting muting = StreamMuting::Audible;
};

// The floor of peak readings: digital silence reads this.
inline constexpr double kQuietestDb = -120.0;

// Whether the peak levels are read (about half a second longer).
enum class LevelReading { Without, With };

// The streams of each owner asked for, in the owners' order; or, when nothing could be
// read (no sound server, no client library, a system without one), why.
struct StreamSurvey {
  std::optional<std::string> notMeasured;
  std::vector<std::vector<SoundStream>> streams;
};

// Reads the streams of all these owners in one connection to the sound server; with
// LevelReading::With, the peaks of every audible playback stream found are read together
// over about 0.5 s by peak-detecting record streams at a low rate (a few seconds more
// while one has no sample yet; `levelNotRead` says what failed). Never throws for want of
// a server: that is told in `notMeasured`.
StreamSurvey surveySoundStreams(const std::vector<StreamOwner>& owners, LevelReading level);

// While one is open on a thread, the sound server is read once there for all who ask: the
// surveys, the stream volumes and the listing of the server's loopbacks take the reading
// the first of them made. One who asks again about what that reading already told it (an
// owner's streams, the loopbacks) wants a newer one and gets a new reading, which the
// others then share. Where none is open, each asks the server itself.
class SharedSoundReading {
 public:
  SharedSoundReading();
  ~SharedSoundReading();
  SharedSoundReading(const SharedSoundReading&) = delete;
  SharedSoundReading& operator=(const SharedSoundReading&) = delete;

  struct Kept;

 private:
  Kept* previous_;
  std::unique_ptr<Kept> kept_;
};

}  // namespace platform
