// The repeaters' streams from the PulseAudio server (PipeWire's PulseAudio service
// included), from one reading of its devices and streams, then, when asked, the peaks read
// as volume meters read them: a record stream on the sink's monitor, tied to one sink
// input, with the server's peak detection, 25 values a second.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/peakstream-posix.h"
#include "platform/soundreading-posix.h"
#include "platform/soundstreams.h"

namespace platform {

namespace {

constexpr auto kLevelWindow = std::chrono::milliseconds(500);
// How long the record streams may take to start before the window begins without them.
constexpr auto kLevelStart = std::chrono::seconds(1);
// How long a meter that had no sample in the window may take to give its first.
constexpr auto kLevelWait = std::chrono::seconds(3);

// One stream found, before it is sorted to its owner.
struct FoundStream {
  SoundStream stream;
  const PulseStream* listed = nullptr;
};

double ms(pa_usec_t usec) { return static_cast<double>(usec) / 1000.0; }

// The streams of one list as SoundStreams, on the devices of `devices`.
void addStreams(std::vector<FoundStream>& found, const std::vector<PulseStream>& streams,
                const std::vector<PulseDevice>& devices, StreamDirection direction,
                const std::string& delaysNotTold) {
  for (const PulseStream& p : streams) {
    FoundStream f;
    f.listed = &p;
    f.stream.direction = direction;
    f.stream.state = p.corked ? StreamState::Corked : StreamState::Running;
    f.stream.delayMs = ms(p.delayUsec);
    f.stream.muting = p.muted ? StreamMuting::Muted : StreamMuting::Audible;
    f.stream.delayNotTold = delaysNotTold;
    if (const PulseDevice* device = deviceAt(devices, p.device)) {
      f.stream.device = device->name;
      if (device->suspended) f.stream.state = StreamState::Suspended;
    }
    found.push_back(std::move(f));
  }
}

// A level meter on one playback stream: the highest peak it read, and, when it read
// none, what failed.
class PeakMeter {
 public:
  PeakMeter(PulseSession& session, std::uint32_t sinkInput, const std::string& monitorSource)
      : session_(session),
        monitor_(monitorSource),
        stream_(session, sinkInput, monitorSource, "Ondix level") {
    if (!stream_.setUpFailure().empty())
      failure_ = "the level meter could not be set up: " + stream_.setUpFailure();
  }

  bool ready() const { return stream_.ready(); }
  bool failed() const {
    if (!stream_.failed()) return false;
    if (failure_.empty()) {
      const char* why = session_.api().strerror(session_.api().context_errno(session_.context()));
      failure_ = "the level meter's record stream on " + monitor_ +
                 " ended: " + (why ? why : "unknown error");
    }
    return true;
  }
  // Whether it has either read a value or failed: nothing more to wait for.
  bool settled() const { return peak_ || failed(); }

  // Takes in what has arrived; counts only while `counting`.
  void drain(bool counting) {
    std::optional<float> taken = stream_.take();
    if (taken && counting) peak_ = std::max(peak_.value_or(0.0f), *taken);
  }

  std::optional<double> peakDb() const {
    if (!peak_) return std::nullopt;
    return peakDecibels(*peak_);
  }

  // Why no peak was read, after `waited`.
  std::string whyNoPeak(std::chrono::steady_clock::duration waited) const {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(waited).count());
    if (failed()) return failure_;
    if (!ready())
      return "the level meter's record stream on " + monitor_ + " did not start within " +
             std::string(seconds) + " s";
    return "the sound server gave the level meter no sample of its playback stream within " +
           std::string(seconds) + " s";
  }

 private:
  const PulseSession& session_;
  std::string monitor_;
  PeakStream stream_;
  std::optional<float> peak_;
  mutable std::string failure_;
};

// Reads the peaks of these playback streams together into their `peakDb`, over the
// window and, for a meter that has no sample yet by its end, until it has one (a meter on
// silence gets samples of silence) or kLevelWait has passed; says in `levelNotRead` why a
// peak was not read.
void readPeaks(PulseSession& session, std::vector<FoundStream*>& playing,
               const std::vector<PulseDevice>& sinks) {
  if (playing.empty()) return;
  std::vector<std::unique_ptr<PeakMeter>> meters;
  for (FoundStream* f : playing) {
    const PulseDevice* sink = deviceAt(sinks, f->listed->device);
    if (!sink)
      f->stream.levelNotRead = "the sound server did not list the sink it plays to";
    else if (sink->monitorSource.empty())
      f->stream.levelNotRead = "its sink " + sink->name + " has no monitor to read the level at";
    meters.push_back(
        f->stream.levelNotRead.empty()
            ? std::make_unique<PeakMeter>(session, f->listed->index, sink->monitorSource)
            : nullptr);
  }
  auto startedAt = std::chrono::steady_clock::now();
  session.runUntil(kLevelStart, [&] {
    return std::all_of(meters.begin(), meters.end(),
                       [](const auto& m) { return !m || m->ready() || m->failed(); });
  });
  // Sound that waited in the buffers before the window is not counted.
  for (auto& m : meters)
    if (m) m->drain(false);
  auto drainAll = [&] {
    for (auto& m : meters)
      if (m) m->drain(true);
  };
  auto windowEnd = std::chrono::steady_clock::now() + kLevelWindow;
  session.runUntil(kLevelWindow, [&] {
    drainAll();
    return std::chrono::steady_clock::now() >= windowEnd;
  });
  session.runUntil(kLevelWait, [&] {
    drainAll();
    return std::all_of(meters.begin(), meters.end(),
                       [](const auto& m) { return !m || m->settled(); });
  });
  auto waited = std::chrono::steady_clock::now() - startedAt;
  for (size_t k = 0; k < meters.size(); ++k) {
    if (!meters[k]) continue;
    playing[k]->stream.peakDb = meters[k]->peakDb();
    if (!playing[k]->stream.peakDb) playing[k]->stream.levelNotRead = meters[k]->whyNoPeak(waited);
  }
}

// Why the server's stream delays are no measure, or "" when they are: PipeWire's
// PulseAudio service gives every stream a delay of 0.
std::string delaysNotToldBy(const std::string& serverName) {
  if (serverName.find("PipeWire") == std::string::npos) return "";
  return "the sound server, " + serverName + ", tells no delay of its streams";
}

}  // namespace

StreamSurvey surveySoundStreams(const std::vector<StreamOwner>& owners, LevelReading level) {
  StreamSurvey survey;
  survey.streams.resize(owners.size());
  if (owners.empty()) return survey;
  std::vector<std::string> askers;
  for (const StreamOwner& o : owners) askers.push_back(streamsAsker(o));
  std::shared_ptr<const SoundReading> reading = readSoundServer(askers);
  const PulseList needed = PulseList::Sinks | PulseList::Sources | PulseList::SinkInputs |
                           PulseList::SourceOutputs | PulseList::Server;
  if (!reading->session || !reading->has(needed)) {
    survey.notMeasured = reading->failure;
    return survey;
  }
  const PulseLists& lists = reading->lists;
  const std::string delaysNotTold = delaysNotToldBy(lists.serverName);
  std::vector<FoundStream> found;
  addStreams(found, lists.sourceOutputs, lists.sources, StreamDirection::Capture, delaysNotTold);
  addStreams(found, lists.sinkInputs, lists.sinks, StreamDirection::Playback, delaysNotTold);
  auto ownedByAny = [&](const FoundStream& f) {
    return std::any_of(owners.begin(), owners.end(),
                       [&](const StreamOwner& o) { return ownedBy(o, *f.listed); });
  };
  if (level == LevelReading::With) {
    std::vector<FoundStream*> playing;
    for (auto& f : found)
      if (f.stream.direction == StreamDirection::Playback &&
          f.stream.muting == StreamMuting::Audible &&  // a muted stream needs no meter
          ownedByAny(f))
        playing.push_back(&f);
    readPeaks(*reading->session, playing, lists.sinks);
  }
  for (size_t k = 0; k < owners.size(); ++k)
    for (const auto& f : found)
      if (ownedBy(owners[k], *f.listed)) survey.streams[k].push_back(f.stream);
  return survey;
}

}  // namespace platform
