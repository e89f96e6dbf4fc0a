// Audio devices from the PulseAudio server (PipeWire's PulseAudio service included):
// input devices are the sources, monitors of sinks among them; output devices the sinks.
// The client library is loaded on the first listing; without it there is no listing.
#include <pulse/pulseaudio.h>

#include <chrono>

#include "platform/audiodev.h"
#include "platform/dynlib.h"

namespace platform {

namespace {

// The client library functions used here, without their "pa_" prefix.
// clang-format off
#define ONDIX_PULSE_FUNCTIONS(X)                                                                 \
  X(mainloop_new) X(mainloop_free) X(mainloop_get_api)                                           \
  X(mainloop_prepare) X(mainloop_poll) X(mainloop_dispatch)                                      \
  X(proplist_new) X(proplist_sets) X(proplist_free)                                              \
  X(context_new_with_proplist) X(context_connect) X(context_disconnect) X(context_unref)         \
  X(context_get_state) X(context_get_source_info_list) X(context_get_sink_info_list)             \
  X(operation_cancel) X(operation_unref)
// clang-format on

struct PulseApi {
#define ONDIX_PULSE_MEMBER(name) decltype(&::pa_##name) name = nullptr;
  ONDIX_PULSE_FUNCTIONS(ONDIX_PULSE_MEMBER)
#undef ONDIX_PULSE_MEMBER
};

std::optional<PulseApi> loadPulseApi() {
  void* library = openLibrary("libpulse.so.0");
  if (!library) return std::nullopt;
  PulseApi api;
#define ONDIX_PULSE_BIND(name) \
  if (!bindSymbol(library, "pa_" #name, api.name)) return std::nullopt;
  ONDIX_PULSE_FUNCTIONS(ONDIX_PULSE_BIND)
#undef ONDIX_PULSE_BIND
  return api;
}

// The client library, loaded once; nullptr when it is missing or incomplete.
const PulseApi* pulseApi() {
  static const std::optional<PulseApi> api = loadPulseApi();
  return api ? &*api : nullptr;
}

// How long one enumeration may wait for the server before it counts as unreachable.
constexpr auto kServerTimeout = std::chrono::seconds(3);

struct Listing {
  std::vector<std::string> names;
  bool done = false;
  bool failed = false;
};

// Gathers the names of one listing; the same for sources and sinks.
template <typename Info>
void collectNames(pa_context*, const Info* info, int eol, void* userdata) {
  auto* listing = static_cast<Listing*>(userdata);
  if (eol < 0) listing->failed = true;
  if (eol != 0) {
    listing->done = true;
    return;
  }
  if (info && info->name) listing->names.emplace_back(info->name);
}

// A private main loop and connection, run synchronously until a condition holds or the
// time is up.
class PulseSession {
 public:
  explicit PulseSession(const PulseApi& pa) : pa_(pa), loop_(pa.mainloop_new()) {
    if (!loop_) return;
    pa_proplist* props = pa_.proplist_new();
    pa_.proplist_sets(props, PA_PROP_APPLICATION_NAME, "Ondix");
    context_ = pa_.context_new_with_proplist(pa_.mainloop_get_api(loop_), "Ondix", props);
    pa_.proplist_free(props);
  }
  ~PulseSession() {
    if (context_) {
      pa_.context_disconnect(context_);
      pa_.context_unref(context_);
    }
    if (loop_) pa_.mainloop_free(loop_);
  }
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  // Connects without starting a server; false when none answers in time.
  bool connect() {
    if (!context_) return false;
    if (pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    bool ready = runUntil([&] {
      pa_context_state_t s = pa_.context_get_state(context_);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    return ready && pa_.context_get_state(context_) == PA_CONTEXT_READY;
  }

  std::optional<std::vector<std::string>> list(Direction direction) {
    Listing listing;
    pa_operation* op =
        direction == Direction::Input
            ? pa_.context_get_source_info_list(context_, collectNames<pa_source_info>, &listing)
            : pa_.context_get_sink_info_list(context_, collectNames<pa_sink_info>, &listing);
    if (!op) return std::nullopt;
    bool finished = runUntil(
        [&] { return listing.done || !PA_CONTEXT_IS_GOOD(pa_.context_get_state(context_)); });
    if (!finished || !listing.done) pa_.operation_cancel(op);
    pa_.operation_unref(op);
    if (!finished || !listing.done || listing.failed) return std::nullopt;
    return std::move(listing.names);
  }

 private:
  template <typename Condition>
  bool runUntil(Condition done) {
    auto deadline = std::chrono::steady_clock::now() + kServerTimeout;
    while (!done()) {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (pa_.mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
      if (pa_.mainloop_poll(loop_) < 0) return false;
      if (pa_.mainloop_dispatch(loop_) < 0) return false;
    }
    return true;
  }

  const PulseApi& pa_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace

std::optional<std::vector<std::string>> audioDeviceNames(Direction direction) {
  const PulseApi* pa = pulseApi();
  if (!pa) return std::nullopt;
  PulseSession session(*pa);
  if (!session.connect()) return std::nullopt;
  return session.list(direction);
}

}  // namespace platform
