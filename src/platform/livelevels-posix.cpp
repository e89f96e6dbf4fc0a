// Live levels through the PulseAudio client library (PipeWire's PulseAudio service
// included): one session subscribed to the stream and module events, and per metered
// playback stream a record stream on its sink's monitor, tied to that stream, with the
// server's peak detection at a low rate. A connection that failed is made again at the
// next follow.
#include <algorithm>
#include <map>

#include "failures/failures.h"
#include "platform/livelevels.h"
#include "platform/peakstream-posix.h"

namespace platform {

namespace {

void onEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* self) {
  auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  if (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)
    *static_cast<bool*>(self) = true;
}

void onSubscribed(pa_context*, int, void* self) { *static_cast<bool*>(self) = true; }

}  // namespace

// One connection with its subscription and meters; the meters go before the session
// they belong to (members end in reverse order).
struct LiveLevels::State {
  PulseSession session{"Ondix top"};
  std::string server;
  bool changed = false;
  // The meters by sink input, and the sink input each followed owner has (if any).
  std::map<std::uint32_t, std::unique_ptr<PeakStream>> meters;
  std::vector<std::optional<std::uint32_t>> followed;

  State() {
    PulseSession::ServerInfo info = session.serverInfo();
    server = (info.name.empty() ? "sound server" : info.name) + " " + info.version;
    const PulseApi& pa = session.api();
    pa.context_set_subscribe_callback(session.context(), onEvent, &changed);
    bool subscribed = false;
    auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                    PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT |
                                                    PA_SUBSCRIPTION_MASK_MODULE);
    session.await(pa.context_subscribe(session.context(), mask, onSubscribed, &subscribed),
                  subscribed,
                  "The sound server (PulseAudio) did not take the subscription to its events");
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

LiveLevels::LiveLevels() : state_(std::make_unique<State>()) {}

LiveLevels::~LiveLevels() = default;

std::string LiveLevels::serverName() const { return state_ ? state_->server : "sound server"; }

std::vector<std::optional<StreamVolume>> LiveLevels::follow(
    const std::vector<StreamOwner>& owners) {
  if (!connected()) {
    // The streams and modules may have changed while there was no connection.
    state_.reset();
    state_ = std::make_unique<State>();
    state_->changed = true;
  }
  PulseSession& s = state_->session;
  PulseLists lists = s.list(PulseList::SinkInputs | PulseList::Sinks);
  std::map<std::uint32_t, std::unique_ptr<PeakStream>> kept;
  state_->followed.assign(owners.size(), std::nullopt);
  std::vector<std::optional<StreamVolume>> volumes(owners.size());
  for (size_t k = 0; k < owners.size(); ++k) {
    auto stream = std::find_if(lists.sinkInputs.begin(), lists.sinkInputs.end(),
                               [&](const PulseStream& p) { return ownedBy(owners[k], p); });
    if (stream == lists.sinkInputs.end()) continue;
    state_->followed[k] = stream->index;
    volumes[k] = volumeOf(*stream);
    auto old = state_->meters.find(stream->index);
    if (old != state_->meters.end() && !old->second->failed()) {
      kept[stream->index] = std::move(old->second);
      continue;
    }
    const PulseDevice* sink = deviceAt(lists.sinks, stream->device);
    if (sink && !sink->monitorSource.empty())
      kept[stream->index] =
          std::make_unique<PeakStream>(s, stream->index, sink->monitorSource, "Ondix meter");
  }
  state_->meters = std::move(kept);
  return volumes;
}

bool LiveLevels::takeChanges() {
  if (!state_) return false;
  state_->session.pump();
  bool changed = state_->changed;
  state_->changed = false;
  return changed;
}

std::vector<std::optional<double>> LiveLevels::takePeaks() {
  if (!state_) return {};
  state_->session.pump();
  std::vector<std::optional<double>> peaks(state_->followed.size());
  for (size_t k = 0; k < peaks.size(); ++k) {
    if (!state_->followed[k]) continue;
    auto meter = state_->meters.find(*state_->followed[k]);
    if (meter == state_->meters.end()) continue;
    if (auto peak = meter->second->take()) peaks[k] = peakDecibels(*peak);
  }
  return peaks;
}

bool LiveLevels::connected() const {
  if (!state_) return false;
  const PulseSession& s = state_->session;
  return PA_CONTEXT_IS_GOOD(s.api().context_get_state(s.context()));
}

}  // namespace platform
