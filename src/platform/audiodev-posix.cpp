// Audio devices from the PulseAudio server (PipeWire's PulseAudio service included):
// input devices are the sources, monitors of sinks among them; output devices the sinks.
#include <pulse/pulseaudio.h>

#include <chrono>

#include "platform/audiodev.h"

namespace platform {

namespace {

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
  PulseSession() : loop_(pa_mainloop_new()) {
    if (!loop_) return;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Ondix");
    context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "Ondix", props);
    pa_proplist_free(props);
  }
  ~PulseSession() {
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  // Connects without starting a server; false when none answers in time.
  bool connect() {
    if (!context_) return false;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    bool ready = runUntil([&] {
      pa_context_state_t s = pa_context_get_state(context_);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    return ready && pa_context_get_state(context_) == PA_CONTEXT_READY;
  }

  std::optional<std::vector<std::string>> list(Direction direction) {
    Listing listing;
    pa_operation* op =
        direction == Direction::Input
            ? pa_context_get_source_info_list(context_, collectNames<pa_source_info>, &listing)
            : pa_context_get_sink_info_list(context_, collectNames<pa_sink_info>, &listing);
    if (!op) return std::nullopt;
    bool finished = runUntil(
        [&] { return listing.done || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); });
    if (!finished || !listing.done) pa_operation_cancel(op);
    pa_operation_unref(op);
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
      if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
      if (pa_mainloop_poll(loop_) < 0) return false;
      if (pa_mainloop_dispatch(loop_) < 0) return false;
    }
    return true;
  }

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace

std::optional<std::vector<std::string>> audioDeviceNames(Direction direction) {
  PulseSession session;
  if (!session.connect()) return std::nullopt;
  return session.list(direction);
}

}  // namespace platform
