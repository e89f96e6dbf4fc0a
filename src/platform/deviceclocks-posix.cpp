#include <chrono>
#include <cstring>
#include <map>
#include <utility>

#include "failures/failures.h"
#include "platform/clockrate.h"
#include "platform/deviceclocks.h"
#include "platform/pulseclient-posix.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The followed stream takes the device's own format, so that the server passes its sound
// on as it is, converting nothing; its position is read every two seconds, from five
// seconds after it started (a stream just started runs unevenly while the device takes it
// in).
constexpr auto kAskEvery = std::chrono::seconds(2);
constexpr auto kSettling = std::chrono::seconds(5);
// A device not asked about for this long is no longer followed.
constexpr auto kUnaskedFor = std::chrono::seconds(30);
// A server that could not be reached is tried again after this long.
constexpr auto kRetryAfter = std::chrono::seconds(5);

// One followed device: its stream and the readings of where it has got to.
struct Followed {
  const PulseApi* pa = nullptr;
  pa_stream* stream = nullptr;
  pa_operation* asking = nullptr;  // the timing request not yet answered
  ClockRate rate;
  Clock::time_point askedAt;                 // by the caller, last
  std::optional<Clock::time_point> readyAt;  // when the stream was first seen ready
  std::optional<Clock::time_point> readAt;   // when its position was last asked for

  ~Followed() {
    if (asking) {
      pa->operation_cancel(asking);
      pa->operation_unref(asking);
    }
    if (stream) {
      if (pa->stream_get_state(stream) != PA_STREAM_UNCONNECTED) pa->stream_disconnect(stream);
      pa->stream_unref(stream);
    }
  }
};

// Seconds of a time value.
double secondsOf(const struct timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

void timingAnswered(pa_stream* stream, int success, void* userdata) {
  auto* f = static_cast<Followed*>(userdata);
  if (f->asking) {
    f->pa->operation_unref(f->asking);
    f->asking = nullptr;
  }
  if (!success) return;
  const pa_timing_info* t = f->pa->stream_get_timing_info(stream);
  if (!t || t->write_index_corrupt) return;
  // What the device had taken in when the server answered: what the stream was given, and
  // what the device holds that it has not given yet.
  const pa_sample_spec* spec = f->pa->stream_get_sample_spec(stream);
  std::size_t perSecond = spec ? f->pa->bytes_per_second(spec) : 0;
  if (perSecond == 0) return;
  double position = static_cast<double>(t->write_index) / static_cast<double>(perSecond) +
                    static_cast<double>(t->source_usec) / 1e6;
  f->rate.add(secondsOf(t->timestamp), position);
}

}  // namespace

struct DeviceClocks::State {
  std::unique_ptr<PulseSession> session;
  std::optional<Clock::time_point> unreachableAt;
  // By the source recorded: the device itself, or a sink's monitor.
  std::map<std::string, std::unique_ptr<Followed>> followed;
  std::map<std::string, std::string> monitors;  // a sink's monitor source, by the sink's name

  // The connection, made when there is none and the last try is long enough ago.
  PulseSession* connection() {
    if (session && PA_CONTEXT_IS_GOOD(session->api().context_get_state(session->context())))
      return session.get();
    if (session) {
      followed.clear();
      monitors.clear();
      session.reset();
    }
    if (unreachableAt && Clock::now() - *unreachableAt < kRetryAfter) return nullptr;
    try {
      session = PulseSession::connectIfThere("Ondix clock follower");
    } catch (const failures::Error&) {
      session.reset();
    }
    if (!session) unreachableAt = Clock::now();
    return session.get();
  }

  // The monitor source of the sink of this name, as the server lists it.
  std::optional<std::string> monitorOf(PulseSession& s, const std::string& device) {
    PulseLists lists;
    std::string failure;
    s.listWhatAnswers(PulseList::Sinks, lists, failure);
    for (const auto& sink : lists.sinks)
      if (sink.name == device && !sink.monitorSource.empty()) return sink.monitorSource;
    return std::nullopt;
  }

  // A stream following the source, or nullptr when the server does not take it.
  std::unique_ptr<Followed> follow(PulseSession& s, const std::string& source) {
    auto f = std::make_unique<Followed>();
    f->pa = &s.api();
    // A placeholder: the FIX flags take the device's format, rate and channels instead.
    pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
    f->stream = f->pa->stream_new(s.context(), "Clock follower", &spec, nullptr);
    if (!f->stream) return nullptr;
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.fragsize = 48000 * 4;  // about a second
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_FIX_FORMAT | PA_STREAM_FIX_RATE |
                                                PA_STREAM_FIX_CHANNELS | PA_STREAM_DONT_MOVE |
                                                PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (f->pa->stream_connect_record(f->stream, source.c_str(), &attr, flags) < 0) return nullptr;
    return f;
  }

  // Drops what the stream has recorded, which nobody listens to.
  static void drain(Followed& f) {
    const void* data = nullptr;
    size_t bytes = 0;
    while (f.pa->stream_peek(f.stream, &data, &bytes) == 0 && bytes > 0)
      f.pa->stream_drop(f.stream);
  }
};

DeviceClocks::DeviceClocks() : state_(std::make_unique<State>()) {}
DeviceClocks::~DeviceClocks() = default;

void DeviceClocks::read() {
  PulseSession* s = state_->session.get();
  if (!s) return;
  if (!s->pump()) {
    // The server went away: every device is followed anew on a new connection.
    state_->followed.clear();
    state_->monitors.clear();
    state_->session.reset();
    return;
  }
  auto now = Clock::now();
  for (auto it = state_->followed.begin(); it != state_->followed.end();) {
    Followed& f = *it->second;
    pa_stream_state_t st = s->api().stream_get_state(f.stream);
    if (now - f.askedAt > kUnaskedFor || !PA_STREAM_IS_GOOD(st)) {
      // Gone (the device was removed) or no longer asked about: followed anew when asked,
      // its monitor's name asked anew too.
      if (!PA_STREAM_IS_GOOD(st)) state_->monitors.clear();
      it = state_->followed.erase(it);
      continue;
    }
    if (st == PA_STREAM_READY) {
      State::drain(f);
      if (!f.readyAt) f.readyAt = now;
      bool due = now - *f.readyAt >= kSettling && (!f.readAt || now - *f.readAt >= kAskEvery);
      if (due && !f.asking) {
        f.readAt = now;
        f.asking = s->api().stream_update_timing_info(f.stream, timingAnswered, &f);
      }
    }
    ++it;
  }
}

std::optional<double> DeviceClocks::ppm(Direction d, const std::string& device) {
  // A sink's monitor is followed once, for the sink and for a capture from its monitor.
  std::string source = device;
  if (d == Direction::Output) {
    auto named = state_->monitors.find(device);
    if (named == state_->monitors.end()) {
      PulseSession* s = state_->connection();
      if (!s) return std::nullopt;
      std::optional<std::string> monitor = state_->monitorOf(*s, device);
      if (!monitor) return std::nullopt;
      named = state_->monitors.emplace(device, *monitor).first;
    }
    source = named->second;
  }
  auto it = state_->followed.find(source);
  if (it == state_->followed.end()) {
    PulseSession* s = state_->connection();
    if (!s) return std::nullopt;
    std::unique_ptr<Followed> f = state_->follow(*s, source);
    if (!f) return std::nullopt;
    it = state_->followed.emplace(source, std::move(f)).first;
  }
  it->second->askedAt = Clock::now();
  return it->second->rate.ppm();
}

}  // namespace platform
