#pragma once
// The PulseAudio client library (PipeWire's PulseAudio service included), loaded once at
// run time, and a private synchronous connection to the server. Every user of libpulse in
// this program goes through here.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The client library functions this program uses, without their "pa_" prefix.
// clang-format off
#define ONDIX_PULSE_FUNCTIONS(X)                                                               \
  X(mainloop_new) X(mainloop_free) X(mainloop_get_api)                                         \
  X(mainloop_prepare) X(mainloop_poll) X(mainloop_dispatch)                                    \
  X(proplist_new) X(proplist_sets) X(proplist_gets) X(proplist_free)                           \
  X(context_new) X(context_new_with_proplist) X(context_connect) X(context_disconnect)         \
  X(context_unref) X(context_get_state) X(context_errno)                                       \
  X(context_set_state_callback) X(context_set_subscribe_callback) X(context_subscribe)         \
  X(context_get_server_info)                                                                   \
  X(context_get_source_info_list) X(context_get_sink_info_list)                                \
  X(context_get_source_info_by_name) X(context_get_sink_info_by_name)                          \
  X(context_get_module_info_list) X(context_load_module) X(context_unload_module)              \
  X(context_get_sink_input_info_list) X(context_get_source_output_info_list)                   \
  X(context_set_sink_input_mute) X(context_set_source_output_mute)                             \
  X(context_set_sink_input_volume)                                                             \
  X(context_move_sink_input_by_index) X(context_move_source_output_by_index)                   \
  X(stream_new) X(stream_unref) X(stream_connect_record) X(stream_disconnect)                  \
  X(stream_get_state) X(stream_peek) X(stream_drop) X(stream_set_monitor_stream)               \
  X(operation_cancel) X(operation_unref) X(operation_get_state) X(strerror)
// clang-format on

struct PulseApi {
#define ONDIX_PULSE_MEMBER(name) decltype(&::pa_##name) name = nullptr;
  ONDIX_PULSE_FUNCTIONS(ONDIX_PULSE_MEMBER)
#undef ONDIX_PULSE_MEMBER
};

// The file name the library is loaded by, for messages.
inline constexpr const char* kPulseLibraryName = "libpulse.so.0";

// The client library, loaded on the first call; nullptr when it is missing or incomplete.
const PulseApi* pulseApi();

// The library, or failures::IOError "<what>: the PulseAudio client library (...) cannot be
// loaded".
const PulseApi& requirePulseApi(const std::string& what);

// The process id a stream's or client's properties name (application.process.id), or
// nothing when they name none or not a number.
std::optional<std::uint32_t> processIdOf(const PulseApi& pa, const pa_proplist* props);

// A private main loop and connection to the default server, run synchronously: each call
// runs the loop until its answer has come or its time is up. Never starts a server.
class PulseSession {
 public:
  // How long a connection may take before the server counts as unreachable (a local server
  // answers in milliseconds), and how long a request may then take.
  static constexpr auto kConnectTimeout = std::chrono::seconds(1);
  static constexpr auto kRequestTimeout = std::chrono::seconds(3);

  // Connects, named `clientName` to the server; throws failures::IOError saying why when
  // the library is missing, no server answers in time or the server turns it away.
  explicit PulseSession(const char* clientName = "Ondix");
  // Connects as the constructor does, but gives nullptr when no server is there at all
  // (nothing listens at its address); a server that does not answer in time, or turns the
  // connection away, fails as in the constructor.
  static std::unique_ptr<PulseSession> connectIfThere(const char* clientName = "Ondix");
  ~PulseSession();
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  const PulseApi& api() const { return pa_; }
  pa_context* context() const { return context_; }

  // Runs the loop until `done()` holds (true), the connection fails or `timeout` passes
  // (false).
  template <typename Condition>
  bool runUntil(std::chrono::steady_clock::duration timeout, Condition done) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (!PA_CONTEXT_IS_GOOD(pa_.context_get_state(context_))) return false;
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (!iterate(left)) return false;
    }
    return true;
  }

  // Dispatches what the server has sent so far, without waiting; false once the connection
  // has failed.
  bool pump();

  // Waits for an operation whose callback sets `done`, then releases it; throws
  // failures::IOError "<what>: <reason>" when it does not finish in time or the
  // connection fails meanwhile.
  void await(pa_operation* op, const bool& done, const std::string& what);

  // The server's name and version ("pulseaudio", "16.1"; PipeWire's service names itself
  // "PulseAudio (on PipeWire 0.3.65)"); throws failures::IOError when it does not tell them.
  struct ServerInfo {
    std::string name, version;
  };
  ServerInfo serverInfo();

  // The failure "<what>: <the server's text for the connection's last error>".
  [[noreturn]] void fail(const std::string& what) const;
  [[noreturn]] void fail(const std::string& what, int error) const;

 private:
  struct Unconnected {};
  explicit PulseSession(Unconnected);
  // Connects; 0, or the client library's error code with everything released.
  int connect(const char* clientName);
  bool iterate(std::chrono::microseconds most);

  const PulseApi& pa_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace platform
