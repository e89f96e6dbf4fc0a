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
#include <utility>
#include <vector>

#include "platform/soundstreams.h"
#include "platform/streamvolume.h"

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
  X(stream_update_timing_info) X(stream_get_timing_info) X(stream_get_sample_spec)             \
  X(bytes_per_second)                                                                          \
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

// A sink or a source as the server lists it.
struct PulseDevice {
  std::uint32_t index = 0;
  std::string name;
  std::string monitorSource;                   // a sink's monitor source; "" for a source
  std::uint32_t monitorOf = PA_INVALID_INDEX;  // a source that monitors a sink: that sink
  bool suspended = false;
  // The properties that tell devices apart (kDeviceIdentityKeys) that it has, in that order.
  std::vector<std::pair<std::string, std::string>> identity;
};

// The device properties, as the server names them, that tell devices apart.
inline constexpr const char* kDeviceIdentityKeys[] = {
    "device.serial", "device.vendor.id",   "device.product.id", "device.bus_path",
    "device.bus",    "api.bluez5.address", "device.string",     "device.description"};

// A module loaded in the server.
struct PulseModule {
  std::uint32_t index = 0;
  std::string name, argument;
};

// A playback stream (sink input) or a capture stream (source output) as the server lists it.
struct PulseStream {
  std::uint32_t index = 0;
  std::uint32_t device = 0;                // its sink's or source's index
  std::optional<std::uint32_t> processId;  // application.process.id
  std::optional<std::uint32_t> module;     // the module that made it
  bool muted = false;
  bool corked = false;
  pa_usec_t delayUsec = 0;  // its buffer and its device's latency
  pa_cvolume volume{};
};

// Which of the server's lists to read (flags); Server is its name and version.
enum class PulseList : unsigned {
  None = 0,
  Modules = 1,
  Sinks = 2,
  Sources = 4,
  SinkInputs = 8,
  SourceOutputs = 16,
  Server = 32
};
constexpr PulseList operator|(PulseList a, PulseList b) {
  return static_cast<PulseList>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Whether every list of `wanted` is among `lists`.
constexpr bool holds(PulseList lists, PulseList wanted) {
  return (static_cast<unsigned>(lists) & static_cast<unsigned>(wanted)) ==
         static_cast<unsigned>(wanted);
}

// What one reading of the server gave.
struct PulseLists {
  std::vector<PulseModule> modules;
  std::vector<PulseDevice> sinks, sources;
  std::vector<PulseStream> sinkInputs, sourceOutputs;
  std::string serverName, serverVersion;
};

// The device of `index` in `devices`, or nullptr.
const PulseDevice* deviceAt(const std::vector<PulseDevice>& devices, std::uint32_t index);

// A stream's volume: the mean of its channels, and its mute.
StreamVolume volumeOf(const PulseStream& stream);

// Whether the stream belongs to the owner: the process it names, or the module that made it.
bool ownedBy(const StreamOwner& owner, const PulseStream& stream);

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
  // `absence`, when given, is set to the failure's text then.
  static std::unique_ptr<PulseSession> connectIfThere(const char* clientName = "Ondix",
                                                      std::string* absence = nullptr);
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

  // Reads these lists, all asked at once; throws failures::IOError "<what>: <reason>" for
  // the first that is not read whole, `what` being "The sound server (PulseAudio) did not
  // list its <modules, sinks, sources, playback streams or recording streams>" (or "did not
  // tell its name") unless given.
  PulseLists list(PulseList which, const std::string& what = "");
  // Reads these lists as list does, but keeps what was read: the lists read whole, and in
  // `failure` the failure of the first that was not (the lists asked before it are read;
  // the server answers in the order modules, sinks, sources, playback streams, recording
  // streams, name).
  PulseList listWhatAnswers(PulseList which, PulseLists& lists, std::string& failure);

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
  // listWhatAnswers, each failure saying `whatOverride` when it is given.
  PulseList readLists(PulseList which, PulseLists& lists, std::string& failure,
                      const std::string& whatOverride);

  const PulseApi& pa_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace platform
