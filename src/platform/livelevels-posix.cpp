// Live levels through the PulseAudio client library (PipeWire's PulseAudio service
// included): one session subscribed to the stream and module events, and per metered
// playback stream a record stream on its sink's monitor, tied to that stream, with the
// server's peak detection at a low rate.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "failures/failures.h"
#include "platform/livelevels.h"
#include "platform/playbackstreams-posix.h"

namespace platform {

namespace {

// Peaks a second: each arrives as one value, so a meter follows sound within 40 ms.
constexpr std::uint32_t kPeakRate = 25;

// A peak-detecting record stream on one playback stream.
class Meter {
 public:
  Meter(PulseSession& session, std::uint32_t sinkInput, const std::string& monitorSource)
      : pa_(session.api()) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kPeakRate, 1};
    stream_ = pa_.stream_new(session.context(), "Ondix meter", &spec, nullptr);
    if (!stream_) return;
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.fragsize = sizeof(float);
    auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                       PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_.stream_set_monitor_stream(stream_, sinkInput) < 0 ||
        pa_.stream_connect_record(stream_, monitorSource.c_str(), &attr, flags) < 0)
      close();
  }
  ~Meter() { close(); }
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;

  bool failed() const { return !stream_ || !PA_STREAM_IS_GOOD(pa_.stream_get_state(stream_)); }

  // The highest value that arrived since the last call.
  std::optional<float> take() {
    std::optional<float> peak;
    if (!stream_ || pa_.stream_get_state(stream_) != PA_STREAM_READY) return peak;
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_.stream_peek(stream_, &data, &bytes) == 0 && bytes > 0) {
      if (data) {
        const auto* values = static_cast<const float*>(data);
        for (size_t k = 0; k < bytes / sizeof(float); ++k)
          peak = std::max(peak.value_or(0.0f), std::fabs(values[k]));
      }
      pa_.stream_drop(stream_);
    }
    return peak;
  }

 private:
  void close() {
    if (!stream_) return;
    if (pa_.stream_get_state(stream_) != PA_STREAM_UNCONNECTED) pa_.stream_disconnect(stream_);
    pa_.stream_unref(stream_);
    stream_ = nullptr;
  }

  const PulseApi& pa_;
  pa_stream* stream_ = nullptr;
};

void onEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* self) {
  auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  if (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)
    *static_cast<bool*>(self) = true;
}

void onSubscribed(pa_context*, int, void* self) { *static_cast<bool*>(self) = true; }

double decibels(float peak) {
  if (peak <= 0.0f) return kQuietestDb;
  return std::max(kQuietestDb, 20.0 * std::log10(static_cast<double>(peak)));
}

}  // namespace

struct LiveLevels::State {
  PulseSession session{"Ondix top"};
  std::string server;
  bool changed = false;
  // The meters by sink input, and the sink input each followed owner has (if any).
  std::map<std::uint32_t, std::unique_ptr<Meter>> meters;
  std::vector<std::optional<std::uint32_t>> followed;
};

LiveLevels::LiveLevels() : state_(std::make_unique<State>()) {
  PulseSession& s = state_->session;
  PulseSession::ServerInfo info = s.serverInfo();
  state_->server = (info.name.empty() ? "sound server" : info.name) + " " + info.version;
  s.api().context_set_subscribe_callback(s.context(), onEvent, &state_->changed);
  bool subscribed = false;
  auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                  PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT |
                                                  PA_SUBSCRIPTION_MASK_MODULE);
  s.await(s.api().context_subscribe(s.context(), mask, onSubscribed, &subscribed), subscribed,
          "The sound server (PulseAudio) did not take the subscription to its events");
}

LiveLevels::~LiveLevels() {
  // The meters go before the session they belong to.
  state_->meters.clear();
}

std::string LiveLevels::serverName() const { return state_->server; }

std::vector<std::optional<StreamVolume>> LiveLevels::follow(
    const std::vector<StreamOwner>& owners) {
  PulseSession& s = state_->session;
  auto streams = listPlaybackStreams(s);
  auto sinks = listSinks(s);
  std::map<std::uint32_t, std::unique_ptr<Meter>> kept;
  state_->followed.assign(owners.size(), std::nullopt);
  std::vector<std::optional<StreamVolume>> volumes(owners.size());
  for (size_t k = 0; k < owners.size(); ++k) {
    auto stream = std::find_if(streams.begin(), streams.end(),
                               [&](const PlaybackStream& p) { return ownedBy(owners[k], p); });
    if (stream == streams.end()) continue;
    state_->followed[k] = stream->index;
    volumes[k] = volumeOf(*stream);
    auto old = state_->meters.find(stream->index);
    if (old != state_->meters.end() && !old->second->failed()) {
      kept[stream->index] = std::move(old->second);
      continue;
    }
    auto sink = std::find_if(sinks.begin(), sinks.end(),
                             [&](const SinkEntry& e) { return e.index == stream->sink; });
    if (sink != sinks.end() && !sink->monitorSource.empty())
      kept[stream->index] = std::make_unique<Meter>(s, stream->index, sink->monitorSource);
  }
  state_->meters = std::move(kept);
  return volumes;
}

bool LiveLevels::takeChanges() {
  state_->session.pump();
  bool changed = state_->changed;
  state_->changed = false;
  return changed;
}

std::vector<std::optional<double>> LiveLevels::takePeaks() {
  state_->session.pump();
  std::vector<std::optional<double>> peaks(state_->followed.size());
  for (size_t k = 0; k < peaks.size(); ++k) {
    if (!state_->followed[k]) continue;
    auto meter = state_->meters.find(*state_->followed[k]);
    if (meter == state_->meters.end()) continue;
    if (auto peak = meter->second->take()) peaks[k] = decibels(*peak);
  }
  return peaks;
}

bool LiveLevels::connected() const {
  const PulseSession& s = state_->session;
  return PA_CONTEXT_IS_GOOD(s.api().context_get_state(s.context()));
}

}  // namespace platform
