// Audio devices from the PulseAudio server (PipeWire's PulseAudio service included):
// input devices are the sources, monitors of sinks among them; output devices the sinks.
// The client library is loaded on the first listing. A listing that cannot be had (no
// client library, no server, a server that hangs or turns the connection away) fails with
// the reason; there is no other source of device names here, as SoX lists none.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <optional>
#include <string>

#include "failures/failures.h"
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
  X(context_get_state) X(context_errno) X(context_get_source_info_list)                          \
  X(context_get_sink_info_list) X(operation_cancel) X(operation_unref) X(strerror)
// clang-format on

struct PulseApi {
#define ONDIX_PULSE_MEMBER(name) decltype(&::pa_##name) name = nullptr;
  ONDIX_PULSE_FUNCTIONS(ONDIX_PULSE_MEMBER)
#undef ONDIX_PULSE_MEMBER
};

constexpr const char* kLibraryName = "libpulse.so.0";

std::optional<PulseApi> loadPulseApi() {
  void* library = openLibrary(kLibraryName);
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

// How long a connection may take before the server counts as unreachable (a local server
// answers in milliseconds), and how long it may then take to list its devices.
constexpr auto kConnectTimeout = std::chrono::seconds(1);
constexpr auto kListTimeout = std::chrono::seconds(3);

// The failure for a connection that did not come about, by the client library's error
// code: nothing there to answer, or a server that turned the connection away.
failures::IOError connectionFailure(const PulseApi& pa, int error) {
  std::string why = pa.strerror(error) ? pa.strerror(error) : "unknown error";
  switch (error) {
    case PA_ERR_CONNECTIONREFUSED:  // no server listens at the address
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_NOENTITY:
      return failures::IOError("The sound server (PulseAudio) cannot be reached: " + why);
    case PA_ERR_TIMEOUT:
      return failures::IOError("The sound server (PulseAudio) cannot be reached: " + why +
                               " (no answer within " + std::to_string(kConnectTimeout.count()) +
                               " s)");
    default:
      return failures::IOError("The sound server (PulseAudio) refused the connection: " + why);
  }
}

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

  // Connects without starting a server; throws failures::IOError with the reason when no
  // server answers in time or the server turns the connection away.
  void connect() {
    if (!context_)
      throw failures::IOError("Cannot list audio devices: the PulseAudio client failed to start");
    if (pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      throw connectionFailure(pa_, pa_.context_errno(context_));
    bool settled = runUntil(kConnectTimeout, [&] {
      pa_context_state_t s = pa_.context_get_state(context_);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!settled) throw connectionFailure(pa_, PA_ERR_TIMEOUT);
    if (pa_.context_get_state(context_) != PA_CONTEXT_READY)
      throw connectionFailure(pa_, pa_.context_errno(context_));
  }

  std::vector<std::string> list(Direction direction) {
    Listing listing;
    pa_operation* op =
        direction == Direction::Input
            ? pa_.context_get_source_info_list(context_, collectNames<pa_source_info>, &listing)
            : pa_.context_get_sink_info_list(context_, collectNames<pa_sink_info>, &listing);
    if (!op) throw listingFailure(pa_.context_errno(context_));
    bool finished = runUntil(kListTimeout, [&] {
      return listing.done || !PA_CONTEXT_IS_GOOD(pa_.context_get_state(context_));
    });
    if (!finished || !listing.done) pa_.operation_cancel(op);
    pa_.operation_unref(op);
    if (!finished) throw listingFailure(PA_ERR_TIMEOUT);
    if (!listing.done || listing.failed) throw listingFailure(pa_.context_errno(context_));
    return std::move(listing.names);
  }

 private:
  failures::IOError listingFailure(int error) const {
    const char* why = pa_.strerror(error);
    return failures::IOError(std::string("The sound server (PulseAudio) did not list its ") +
                             "devices: " + (why ? why : "unknown error"));
  }

  template <typename Condition>
  bool runUntil(std::chrono::steady_clock::duration timeout, Condition done) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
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

std::vector<std::string> audioDeviceNames(Direction direction) {
  const PulseApi* pa = pulseApi();
  if (!pa)
    throw failures::IOError(std::string("Cannot list audio devices: the PulseAudio client "
                                        "library (") +
                            kLibraryName + ") cannot be loaded");
  PulseSession session(*pa);
  session.connect();
  return session.list(direction);
}

}  // namespace platform
