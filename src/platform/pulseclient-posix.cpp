/*
 * Binds the PulseAudio client library at run time and uses it to connect to the sound server, list
 * its devices, streams and modules, and read its name. A session owns one main loop and one
 * context, and nothing moves unless its own methods step that loop. A query starts operations
 * whose callbacks fill objects on the caller's stack, then steps the loop until a done flag is
 * set. Those objects must therefore outlive their operations, which is why an unfinished operation
 * is cancelled before it is released. Failures surface as IOError carrying the library's error
 * text.
 */
#include "platform/pulseclient-posix.h"

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>

#include "failures/failures.h"
#include "platform/dynlib.h"

namespace platform {

namespace {

// All or nothing: one missing symbol gives nullopt, so a returned table has every function of the
// list bound.
std::optional<PulseApi> loadPulseApi() {
  void* library = openLibrary(kPulseLibraryName);
  if (!library) return std::nullopt;
  PulseApi api;
// The name serves as both symbol and member: strerror looks up "pa_strerror" and stores it in
// api.strerror.
#define ONDIX_PULSE_BIND(name) \
  if (!bindSymbol(library, "pa_" #name, api.name)) return std::nullopt;
  ONDIX_PULSE_FUNCTIONS(ONDIX_PULSE_BIND)
#undef ONDIX_PULSE_BIND
  return api;
}

std::string errorText(const PulseApi& pa, int error) {
  const char* why = pa.strerror(error);
  return why ? why : "unknown error";
}

// The failure for a connection that did not come about, by the client library's error
// code: nothing there to answer, or a server that turned the connection away.
failures::IOError connectionFailure(const PulseApi& pa, int error) {
  std::string why = errorText(pa, error);
  switch (error) {
    case PA_ERR_CONNECTIONREFUSED:  // no server listens at the address
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_NOENTITY:
      return failures::IOError("The sound server (PulseAudio) cannot be reached: " + why);
    case PA_ERR_TIMEOUT:
      return failures::IOError("The sound server (PulseAudio) cannot be reached: " + why +
                               " (no answer within " +
                               std::to_string(PulseSession::kConnectTimeout.count()) + " s)");
    default:
      return failures::IOError("The sound server (PulseAudio) refused the connection: " + why);
  }
}

// Completed by the kind of list, as in "did not list its sinks".
const char* const kNoList = "The sound server (PulseAudio) did not list its ";

// One list being read: its entries until the end mark, or a failure.
template <typename Entry>
struct Gathered {
  // The callbacks are plain functions, so the bound library reaches them through here.
  const PulseApi* pa = nullptr;
  std::vector<Entry>* entries = nullptr;
  bool done = false;
  bool failed = false;
};

// The library passes eol 0 with an entry, a positive value after the last one and a negative one
// on error. An error sets done as well as failed, so the wait ends at once and the caller must
// then look at failed.
template <typename Entry>
bool atEnd(Gathered<Entry>& g, int eol) {
  if (eol < 0) g.failed = true;
  if (eol != 0) g.done = true;
  return eol != 0;
}

// One callback for sinks and sources, called once for each entry. Texts are copied because the
// library's structure is valid only during the call, and null texts become empty.
template <typename Info>
void onDevice(pa_context*, const Info* i, int eol, void* self) {
  auto* g = static_cast<Gathered<PulseDevice>*>(self);
  if (atEnd(*g, eol) || !i) return;
  PulseDevice d;
  d.index = i->index;
  d.name = i->name ? i->name : "";
  if constexpr (std::is_same_v<Info, pa_sink_info>) {
    d.monitorSource = i->monitor_source_name ? i->monitor_source_name : "";
    d.suspended = i->state == PA_SINK_SUSPENDED;
  } else {
    d.monitorOf = i->monitor_of_sink;
    d.suspended = i->state == PA_SOURCE_SUSPENDED;
  }
  // A key the device does not carry is left out rather than stored empty.
  for (const char* key : kDeviceIdentityKeys)
    if (const char* value = i->proplist ? g->pa->proplist_gets(i->proplist, key) : nullptr)
      d.identity.emplace_back(key, value);
  g->entries->push_back(std::move(d));
}

void onModule(pa_context*, const pa_module_info* i, int eol, void* self) {
  auto* g = static_cast<Gathered<PulseModule>*>(self);
  if (atEnd(*g, eol) || !i) return;
  g->entries->push_back({i->index, i->name ? i->name : "", i->argument ? i->argument : ""});
}

// These overloads hide the differing field names of the two stream types, so onStream can serve
// both.
pa_usec_t deviceUsec(const pa_sink_input_info& i) { return i.sink_usec; }
pa_usec_t deviceUsec(const pa_source_output_info& i) { return i.source_usec; }
std::uint32_t deviceOf(const pa_sink_input_info& i) { return i.sink; }
std::uint32_t deviceOf(const pa_source_output_info& i) { return i.source; }

template <typename Info>
void onStream(pa_context*, const Info* i, int eol, void* self) {
  auto* g = static_cast<Gathered<PulseStream>*>(self);
  if (atEnd(*g, eol) || !i) return;
  PulseStream s;
  s.index = i->index;
  s.device = deviceOf(*i);
  s.processId = processIdOf(*g->pa, i->proplist);
  // PA_INVALID_INDEX means no module owns the stream; the field then keeps its initial value.
  if (i->owner_module != PA_INVALID_INDEX) s.module = i->owner_module;
  s.muted = i->mute != 0;
  s.corked = i->corked != 0;
  // Time in the stream's buffer plus time in the device: 20000 and 15000 give 35000 microseconds.
  s.delayUsec = i->buffer_usec + deviceUsec(*i);
  s.volume = i->volume;
  g->entries->push_back(std::move(s));
}

struct ServerAnswer {
  PulseLists* lists = nullptr;
  bool done = false;
};

// Called once, without an end mark. A null answer leaves the names as they were but still ends the
// wait.
void onServer(pa_context*, const pa_server_info* i, void* self) {
  auto* a = static_cast<ServerAnswer*>(self);
  if (i) {
    a->lists->serverName = i->server_name ? i->server_name : "";
    a->lists->serverVersion = i->server_version ? i->server_version : "";
  }
  a->done = true;
}

}  // namespace

// The result points into the vector, so it holds only until the vector changes; nullptr when no
// device has the index.
const PulseDevice* deviceAt(const std::vector<PulseDevice>& devices, std::uint32_t index) {
  for (const PulseDevice& d : devices)
    if (d.index == index) return &d;
  return nullptr;
}

// The mean of the channels, where PA_VOLUME_NORM (65536) is 1.0: channels at 65536 and 32768 give
// 98304 / 2 / 65536 = 0.75. A stream without channels counts as 1.0, which also avoids dividing by
// zero. Muting is reported beside the level and does not lower it.
StreamVolume volumeOf(const PulseStream& s) {
  double sum = 0;
  for (unsigned c = 0; c < s.volume.channels; ++c) sum += s.volume.values[c];
  double level = s.volume.channels ? sum / s.volume.channels / PA_VOLUME_NORM : 1.0;
  return {level, s.muted};
}

bool ownedBy(const StreamOwner& owner, const PulseStream& stream) {
  if (owner.kind == StreamOwner::Kind::Process) return stream.processId == owner.id;
  return stream.module == owner.id;
}

// Loaded at the first call and kept until exit; a failed load is remembered too and not tried
// again.
const PulseApi* pulseApi() {
  static const std::optional<PulseApi> api = loadPulseApi();
  return api ? &*api : nullptr;
}

const PulseApi& requirePulseApi(const std::string& what) {
  const PulseApi* pa = pulseApi();
  if (!pa)
    throw failures::IOError(what + ": the PulseAudio client library (" + kPulseLibraryName +
                            ") cannot be loaded");
  return *pa;
}

// The whole text must be a number: "123" gives 123, while "12x" and an empty text give nullopt.
std::optional<std::uint32_t> processIdOf(const PulseApi& pa, const pa_proplist* props) {
  const char* text = props ? pa.proplist_gets(props, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  unsigned long id = std::strtoul(text, &end, 10);
  if (*end) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

PulseSession::PulseSession(Unconnected) : pa_(requirePulseApi("Cannot reach the sound server")) {}

// The delegated constructor has completed by the time connect runs, so a throw here still runs the
// destructor. It relies on connect having cleared its pointers, or they would be released twice.
PulseSession::PulseSession(const char* clientName) : PulseSession(Unconnected{}) {
  if (int error = connect(clientName)) throw connectionFailure(pa_, error);
}

// Returns null, with the reason in absence if asked for, just for the three codes that mean no
// server is there. Other errors, a timeout among them, throw.
std::unique_ptr<PulseSession> PulseSession::connectIfThere(const char* clientName,
                                                           std::string* absence) {
  std::unique_ptr<PulseSession> s(new PulseSession(Unconnected{}));
  int error = s->connect(clientName);
  if (error == 0) return s;
  if (error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER ||
      error == PA_ERR_NOENTITY) {
    if (absence) *absence = connectionFailure(s->pa_, error).what();
    return nullptr;
  }
  throw connectionFailure(s->pa_, error);
}

// Returns 0 once the context is ready, else the error code. On failure loop and context are
// already released and null; failing to create either one throws instead.
int PulseSession::connect(const char* clientName) {
  loop_ = pa_.mainloop_new();
  if (loop_) {
    pa_proplist* props = pa_.proplist_new();
    pa_.proplist_sets(props, PA_PROP_APPLICATION_NAME, "Ondix");
    context_ = pa_.context_new_with_proplist(pa_.mainloop_get_api(loop_), clientName, props);
    pa_.proplist_free(props);
  }
  // One test covers both failures, since without a loop no context was made.
  if (!context_) {
    if (loop_) pa_.mainloop_free(loop_);
    loop_ = nullptr;
    throw failures::IOError("The PulseAudio client failed to start");
  }
  // The error code is an argument so that it is read from the context before the context is
  // released.
  auto drop = [&](int error) {
    pa_.context_disconnect(context_);
    pa_.context_unref(context_);
    pa_.mainloop_free(loop_);
    context_ = nullptr;
    loop_ = nullptr;
    return error;
  };
  // A null server name means the default server. PA_CONTEXT_NOAUTOSPAWN keeps the library from
  // starting a server when none runs.
  if (pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return drop(pa_.context_errno(context_));
  auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  for (;;) {
    pa_context_state_t s = pa_.context_get_state(context_);
    if (s == PA_CONTEXT_READY) return 0;
    if (!PA_CONTEXT_IS_GOOD(s)) return drop(pa_.context_errno(context_));
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    // Each step gets just the time left, so many small events cannot stretch the total. A loop
    // step that fails is reported as a timeout too.
    if (left.count() <= 0 || !iterate(left)) return drop(PA_ERR_TIMEOUT);
  }
}

PulseSession::~PulseSession() {
  if (!context_) return;
  pa_.context_disconnect(context_);
  pa_.context_unref(context_);
  pa_.mainloop_free(loop_);
}

// Runs one round of the loop, in the order the library requires. Running out of time is not a
// failure: false means the loop itself failed. The time must fit an int of microseconds, about 35
// minutes, and a negative one would wait without limit.
bool PulseSession::iterate(std::chrono::microseconds most) {
  if (pa_.mainloop_prepare(loop_, static_cast<int>(most.count())) < 0) return false;
  if (pa_.mainloop_poll(loop_) < 0) return false;
  return pa_.mainloop_dispatch(loop_) >= 0;
}

// Handles what is already pending without waiting, until a round dispatches nothing. False means
// the connection or the loop has failed.
bool PulseSession::pump() {
  while (PA_CONTEXT_IS_GOOD(pa_.context_get_state(context_))) {
    if (pa_.mainloop_prepare(loop_, 0) < 0 || pa_.mainloop_poll(loop_) < 0) return false;
    int dispatched = pa_.mainloop_dispatch(loop_);
    if (dispatched < 0) return false;
    if (dispatched == 0) return true;
  }
  return false;
}

// Takes over op and releases it on every path. The callback sets done while the loop runs, hence
// the reference.
void PulseSession::await(pa_operation* op, const bool& done, const std::string& what) {
  if (!op) fail(what);
  bool finished = runUntil(kRequestTimeout, [&] { return done; });
  // Without the cancel, a late answer would write into the caller's objects after they are gone.
  if (!finished) pa_.operation_cancel(op);
  pa_.operation_unref(op);
  if (finished) return;
  // A lost connection is reported with the context's own error; if it is still good, the server
  // was just too slow.
  if (!PA_CONTEXT_IS_GOOD(pa_.context_get_state(context_))) fail(what);
  fail(what, PA_ERR_TIMEOUT);
}

PulseList PulseSession::listWhatAnswers(PulseList which, PulseLists& lists, std::string& failure) {
  return readLists(which, lists, failure, "");
}

// Returns the lists read completely; one that failed may still have left some entries in lists.
// The first failure's text is kept in failure, and a text already there on entry means nothing is
// read.
PulseList PulseSession::readLists(PulseList which, PulseLists& lists, std::string& failure,
                                  const std::string& whatOverride) {
  // Every request is sent before the first answer is awaited: one round trip for all.
  Gathered<PulseModule> modules{&pa_, &lists.modules};
  Gathered<PulseDevice> sinks{&pa_, &lists.sinks}, sources{&pa_, &lists.sources};
  Gathered<PulseStream> inputs{&pa_, &lists.sinkInputs}, outputs{&pa_, &lists.sourceOutputs};
  ServerAnswer server{&lists};
  struct Request {
    PulseList list;
    std::string what;
    pa_operation* op = nullptr;
    const bool* done = nullptr;
    const bool* failed = nullptr;
  };
  // The server answer has no failed flag, so its request points at this constant.
  const bool never = false;
  std::vector<Request> requests;
  auto ask = [&](PulseList list, const std::string& what, auto start, auto& g) {
    if (!holds(which, list)) return;
    requests.push_back(
        {list, whatOverride.empty() ? what : whatOverride, start(), &g.done, &g.failed});
  };
  pa_context* c = context_;
  ask(
      PulseList::Modules, std::string(kNoList) + "modules",
      [&] { return pa_.context_get_module_info_list(c, onModule, &modules); }, modules);
  ask(
      PulseList::Sinks, std::string(kNoList) + "sinks",
      [&] { return pa_.context_get_sink_info_list(c, onDevice<pa_sink_info>, &sinks); }, sinks);
  ask(
      PulseList::Sources, std::string(kNoList) + "sources",
      [&] { return pa_.context_get_source_info_list(c, onDevice<pa_source_info>, &sources); },
      sources);
  ask(
      PulseList::SinkInputs, std::string(kNoList) + "playback streams",
      [&] {
        return pa_.context_get_sink_input_info_list(c, onStream<pa_sink_input_info>, &inputs);
      },
      inputs);
  ask(
      PulseList::SourceOutputs, std::string(kNoList) + "recording streams",
      [&] {
        return pa_.context_get_source_output_info_list(c, onStream<pa_source_output_info>,
                                                       &outputs);
      },
      outputs);
  if (holds(which, PulseList::Server))
    requests.push_back({PulseList::Server,
                        whatOverride.empty() ? "The sound server (PulseAudio) did not tell its name"
                                             : whatOverride,
                        pa_.context_get_server_info(c, onServer, &server), &server.done, &never});
  PulseList read = PulseList::None;
  for (size_t k = 0; k < requests.size(); ++k) {
    Request& r = requests[k];
    try {
      // After one failure the remaining requests go straight to the handler, which cancels them
      // instead of waiting for each. If modules arrive and sinks fail, sources are dropped and
      // only Modules is returned.
      if (!failure.empty()) throw failures::IOError(failure);
      // Await now owns the operation; the null left behind keeps the handler from releasing it a
      // second time.
      await(std::exchange(r.op, nullptr), *r.done, r.what);
      if (*r.failed) fail(r.what);
      read = read | r.list;
    } catch (const failures::IOError& e) {
      if (failure.empty()) failure = e.what();
      if (r.op) {
        pa_.operation_cancel(r.op);
        pa_.operation_unref(r.op);
      }
    }
  }
  return read;
}

// Throws the first failure unless everything asked for was read, so a partial result is never
// returned.
PulseLists PulseSession::list(PulseList which, const std::string& what) {
  PulseLists lists;
  std::string failure;
  if (!holds(readLists(which, lists, failure, what), which)) throw failures::IOError(failure);
  return lists;
}

PulseSession::ServerInfo PulseSession::serverInfo() {
  struct Answer {
    ServerInfo info;
    bool done = false;
  } answer;
  // It captures nothing, so it converts to the plain function pointer the library takes; its state
  // travels through self.
  auto onInfo = [](pa_context*, const pa_server_info* i, void* self) {
    auto* a = static_cast<Answer*>(self);
    if (i)
      a->info = {i->server_name ? i->server_name : "", i->server_version ? i->server_version : ""};
    a->done = true;
  };
  await(pa_.context_get_server_info(context_, onInfo, &answer), answer.done,
        "The sound server (PulseAudio) did not tell its name");
  return answer.info;
}

void PulseSession::fail(const std::string& what) const { fail(what, pa_.context_errno(context_)); }

// Never returns; await relies on that when it is given a null operation.
void PulseSession::fail(const std::string& what, int error) const {
  throw failures::IOError(what + ": " + errorText(pa_, error));
}

}  // namespace platform
