// The repeaters' streams from the PulseAudio server (PipeWire's PulseAudio service
// included), in one connection: the devices, the streams of every kind, then, when
// asked, the peaks read as volume meters read them: a record stream on the sink's
// monitor, tied to one sink input, with the server's peak detection, 25 values a second.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "failures/failures.h"
#include "platform/pulseclient-posix.h"
#include "platform/soundstreams.h"

namespace platform {

namespace {

constexpr auto kLevelWindow = std::chrono::milliseconds(500);
// How long the record streams may take to start before the window begins without them.
constexpr auto kLevelStart = std::chrono::seconds(1);
// How long a meter that had no sample in the window may take to give its first.
constexpr auto kLevelWait = std::chrono::seconds(3);
constexpr std::uint32_t kPeakRate = 25;

// A device as the server has it.
struct Device {
  std::string name;
  std::string monitorSource;  // sinks only
  bool suspended = false;
};

// One stream found, before it is sorted to its owner.
struct FoundStream {
  SoundStream stream;
  std::uint32_t index = 0;        // the sink input's or source output's index
  std::uint32_t deviceIndex = 0;  // its sink's or source's index
  std::optional<std::uint32_t> processId;
  std::optional<std::uint32_t> module;
};

template <typename T>
struct Listing {
  std::vector<T> items;
  bool done = false;
  bool failed = false;
};

std::optional<std::uint32_t> moduleOf(std::uint32_t owner) {
  if (owner == PA_INVALID_INDEX) return std::nullopt;
  return owner;
}

double ms(pa_usec_t usec) { return static_cast<double>(usec) / 1000.0; }

// The listing callbacks: each gathers one list and marks it done at its end.
struct Lists {
  const PulseApi* pa;
  Listing<std::pair<std::uint32_t, Device>> sinks, sources;
  Listing<FoundStream> playback, capture;
};

template <typename T>
bool atEnd(Listing<T>& listing, int eol) {
  if (eol < 0) listing.failed = true;
  if (eol != 0) listing.done = true;
  return eol != 0;
}

void onSink(pa_context*, const pa_sink_info* i, int eol, void* self) {
  auto* l = static_cast<Lists*>(self);
  if (atEnd(l->sinks, eol) || !i) return;
  l->sinks.items.push_back(
      {i->index,
       {i->name ? i->name : "", i->monitor_source_name ? i->monitor_source_name : "",
        i->state == PA_SINK_SUSPENDED}});
}

void onSource(pa_context*, const pa_source_info* i, int eol, void* self) {
  auto* l = static_cast<Lists*>(self);
  if (atEnd(l->sources, eol) || !i) return;
  l->sources.items.push_back(
      {i->index, {i->name ? i->name : "", "", i->state == PA_SOURCE_SUSPENDED}});
}

// What tells a playback stream (sink input) from a capture stream (source output).
struct PlaybackSide {
  static constexpr StreamDirection kDirection = StreamDirection::Playback;
  static Listing<FoundStream>& list(Lists& l) { return l.playback; }
  static std::uint32_t device(const pa_sink_input_info& i) { return i.sink; }
  static pa_usec_t deviceUsec(const pa_sink_input_info& i) { return i.sink_usec; }
};
struct CaptureSide {
  static constexpr StreamDirection kDirection = StreamDirection::Capture;
  static Listing<FoundStream>& list(Lists& l) { return l.capture; }
  static std::uint32_t device(const pa_source_output_info& i) { return i.source; }
  static pa_usec_t deviceUsec(const pa_source_output_info& i) { return i.source_usec; }
};

template <typename Side, typename Info>
void onStream(pa_context*, const Info* i, int eol, void* self) {
  auto* l = static_cast<Lists*>(self);
  Listing<FoundStream>& list = Side::list(*l);
  if (atEnd(list, eol) || !i) return;
  FoundStream f;
  f.stream.direction = Side::kDirection;
  f.stream.state = i->corked ? StreamState::Corked : StreamState::Running;
  f.stream.delayMs = ms(i->buffer_usec + Side::deviceUsec(*i));
  f.stream.muting = i->mute ? StreamMuting::Muted : StreamMuting::Audible;
  f.index = i->index;
  f.deviceIndex = Side::device(*i);
  f.processId = processIdOf(*l->pa, i->proplist);
  f.module = moduleOf(i->owner_module);
  list.items.push_back(std::move(f));
}

const Device* deviceAt(const std::vector<std::pair<std::uint32_t, Device>>& devices,
                       std::uint32_t index) {
  for (const auto& [i, d] : devices)
    if (i == index) return &d;
  return nullptr;
}

bool owns(const StreamOwner& owner, const FoundStream& f) {
  if (owner.kind == StreamOwner::Kind::Process) return f.processId == owner.id;
  return f.module == owner.id;
}

// A peak-detecting record stream on one playback stream, the highest peak it read, and,
// when it read none, what failed.
class PeakMeter {
 public:
  PeakMeter(PulseSession& session, std::uint32_t sinkInput, const std::string& monitorSource)
      : pa_(session.api()), session_(session), monitor_(monitorSource) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kPeakRate, 1};
    stream_ = pa_.stream_new(session.context(), "Ondix level", &spec, nullptr);
    if (!stream_) {
      setUpFailed("the record stream could not be made");
      return;
    }
    if (pa_.stream_set_monitor_stream(stream_, sinkInput) < 0) {
      setUpFailed("the record stream could not be tied to the playback stream");
      return;
    }
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.fragsize = sizeof(float);
    auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                       PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_.stream_connect_record(stream_, monitorSource.c_str(), &attr, flags) < 0)
      setUpFailed("the record stream could not be connected to " + monitorSource);
  }
  ~PeakMeter() { drop(); }
  PeakMeter(const PeakMeter&) = delete;
  PeakMeter& operator=(const PeakMeter&) = delete;

  bool ready() const { return stream_ && pa_.stream_get_state(stream_) == PA_STREAM_READY; }
  bool failed() const {
    if (!stream_) return true;
    if (PA_STREAM_IS_GOOD(pa_.stream_get_state(stream_))) return false;
    if (failure_.empty())
      failure_ = "the level meter's record stream on " + monitor_ + " ended: " + serverError();
    return true;
  }
  // Whether it has either read a value or failed: nothing more to wait for.
  bool settled() const { return peak_ || failed(); }

  // Takes in what has arrived; counts only while `counting`.
  void drain(bool counting) {
    if (!ready()) return;
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_.stream_peek(stream_, &data, &bytes) == 0 && bytes > 0) {
      if (data && counting) {
        const auto* values = static_cast<const float*>(data);
        for (size_t k = 0; k < bytes / sizeof(float); ++k) {
          peak_ = std::max(peak_.value_or(0.0f), std::fabs(values[k]));
        }
      }
      pa_.stream_drop(stream_);
    }
  }

  std::optional<double> peakDb() const {
    if (!peak_) return std::nullopt;
    if (*peak_ <= 0.0f) return kQuietestDb;
    return std::max(kQuietestDb, 20.0 * std::log10(static_cast<double>(*peak_)));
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
  std::string serverError() const {
    const char* text = pa_.strerror(pa_.context_errno(session_.context()));
    return text ? text : "unknown error";
  }
  void setUpFailed(const std::string& what) {
    failure_ = "the level meter could not be set up: " + what + ": " + serverError();
    drop();
  }
  void drop() {
    if (!stream_) return;
    if (pa_.stream_get_state(stream_) != PA_STREAM_UNCONNECTED) pa_.stream_disconnect(stream_);
    pa_.stream_unref(stream_);
    stream_ = nullptr;
  }

  const PulseApi& pa_;
  const PulseSession& session_;
  std::string monitor_;
  pa_stream* stream_ = nullptr;
  std::optional<float> peak_;
  mutable std::string failure_;
};

// Reads the peaks of these playback streams together into their `peakDb`, over the
// window and, for a meter that has no sample yet by its end, until it has one (a meter on
// silence gets samples of silence) or kLevelWait has passed; says in `levelNotRead` why a
// peak was not read.
void readPeaks(PulseSession& session, std::vector<FoundStream*>& playing,
               const std::vector<std::pair<std::uint32_t, Device>>& sinks) {
  if (playing.empty()) return;
  std::vector<std::unique_ptr<PeakMeter>> meters;
  for (FoundStream* f : playing) {
    const Device* sink = deviceAt(sinks, f->deviceIndex);
    if (!sink)
      f->stream.levelNotRead = "the sound server did not list the sink it plays to";
    else if (sink->monitorSource.empty())
      f->stream.levelNotRead = "its sink " + sink->name + " has no monitor to read the level at";
    meters.push_back(f->stream.levelNotRead.empty()
                         ? std::make_unique<PeakMeter>(session, f->index, sink->monitorSource)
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
std::string delaysNotToldBy(PulseSession& session) {
  const std::string name = session.serverInfo().name;
  if (name.find("PipeWire") == std::string::npos) return "";
  return "the sound server, " + name + ", tells no delay of its streams";
}

}  // namespace

StreamSurvey surveySoundStreams(const std::vector<StreamOwner>& owners, LevelReading level) {
  StreamSurvey survey;
  survey.streams.resize(owners.size());
  if (owners.empty()) return survey;
  try {
    PulseSession session("Ondix health");
    const PulseApi& pa = session.api();
    pa_context* c = session.context();
    Lists lists{&pa, {}, {}, {}, {}};
    pa_operation* sinks = pa.context_get_sink_info_list(c, onSink, &lists);
    pa_operation* sources = pa.context_get_source_info_list(c, onSource, &lists);
    pa_operation* inputs =
        pa.context_get_sink_input_info_list(c, onStream<PlaybackSide, pa_sink_input_info>, &lists);
    pa_operation* outputs = pa.context_get_source_output_info_list(
        c, onStream<CaptureSide, pa_source_output_info>, &lists);
    const std::string what = "The sound server (PulseAudio) did not list its streams";
    session.await(sinks, lists.sinks.done, what);
    session.await(sources, lists.sources.done, what);
    session.await(inputs, lists.playback.done, what);
    session.await(outputs, lists.capture.done, what);
    if (lists.sinks.failed || lists.sources.failed || lists.playback.failed || lists.capture.failed)
      session.fail(what);

    const std::string delaysNotTold = delaysNotToldBy(session);
    for (auto* list : {&lists.playback.items, &lists.capture.items})
      for (auto& f : *list) f.stream.delayNotTold = delaysNotTold;
    for (auto& f : lists.playback.items) {
      const Device* sink = deviceAt(lists.sinks.items, f.deviceIndex);
      if (sink) f.stream.device = sink->name;
      if (sink && sink->suspended) f.stream.state = StreamState::Suspended;
    }
    for (auto& f : lists.capture.items) {
      const Device* source = deviceAt(lists.sources.items, f.deviceIndex);
      if (source) f.stream.device = source->name;
      if (source && source->suspended) f.stream.state = StreamState::Suspended;
    }
    if (level == LevelReading::With) {
      std::vector<FoundStream*> playing;
      for (auto& f : lists.playback.items)
        if (f.stream.muting == StreamMuting::Audible &&  // a muted stream needs no meter
            std::any_of(owners.begin(), owners.end(),
                        [&](const StreamOwner& o) { return owns(o, f); }))
          playing.push_back(&f);
      readPeaks(session, playing, lists.sinks.items);
    }
    for (size_t k = 0; k < owners.size(); ++k) {
      for (const auto* list : {&lists.capture.items, &lists.playback.items})
        for (const auto& f : *list)
          if (owns(owners[k], f)) survey.streams[k].push_back(f.stream);
    }
  } catch (const failures::IOError& e) {
    survey.notMeasured = e.what();
    survey.streams.assign(owners.size(), {});
  }
  return survey;
}

}  // namespace platform
