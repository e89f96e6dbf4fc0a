#include "platform/pulseclient-posix.h"

#include <cstdlib>
#include <optional>

#include "failures/failures.h"
#include "platform/dynlib.h"

namespace platform {

namespace {

std::optional<PulseApi> loadPulseApi() {
  void* library = openLibrary(kPulseLibraryName);
  if (!library) return std::nullopt;
  PulseApi api;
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

}  // namespace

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

std::optional<std::uint32_t> processIdOf(const PulseApi& pa, const pa_proplist* props) {
  const char* text = props ? pa.proplist_gets(props, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  unsigned long id = std::strtoul(text, &end, 10);
  if (*end) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

PulseSession::PulseSession(Unconnected) : pa_(requirePulseApi("Cannot reach the sound server")) {}

PulseSession::PulseSession(const char* clientName) : PulseSession(Unconnected{}) {
  if (int error = connect(clientName)) throw connectionFailure(pa_, error);
}

std::unique_ptr<PulseSession> PulseSession::connectIfThere(const char* clientName) {
  std::unique_ptr<PulseSession> s(new PulseSession(Unconnected{}));
  int error = s->connect(clientName);
  if (error == 0) return s;
  if (error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER ||
      error == PA_ERR_NOENTITY)
    return nullptr;
  throw connectionFailure(s->pa_, error);
}

int PulseSession::connect(const char* clientName) {
  loop_ = pa_.mainloop_new();
  if (loop_) {
    pa_proplist* props = pa_.proplist_new();
    pa_.proplist_sets(props, PA_PROP_APPLICATION_NAME, "Ondix");
    context_ = pa_.context_new_with_proplist(pa_.mainloop_get_api(loop_), clientName, props);
    pa_.proplist_free(props);
  }
  if (!context_) {
    if (loop_) pa_.mainloop_free(loop_);
    loop_ = nullptr;
    throw failures::IOError("The PulseAudio client failed to start");
  }
  auto drop = [&](int error) {
    pa_.context_disconnect(context_);
    pa_.context_unref(context_);
    pa_.mainloop_free(loop_);
    context_ = nullptr;
    loop_ = nullptr;
    return error;
  };
  if (pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return drop(pa_.context_errno(context_));
  auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  for (;;) {
    pa_context_state_t s = pa_.context_get_state(context_);
    if (s == PA_CONTEXT_READY) return 0;
    if (!PA_CONTEXT_IS_GOOD(s)) return drop(pa_.context_errno(context_));
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !iterate(left)) return drop(PA_ERR_TIMEOUT);
  }
}

PulseSession::~PulseSession() {
  if (!context_) return;
  pa_.context_disconnect(context_);
  pa_.context_unref(context_);
  pa_.mainloop_free(loop_);
}

bool PulseSession::iterate(std::chrono::microseconds most) {
  if (pa_.mainloop_prepare(loop_, static_cast<int>(most.count())) < 0) return false;
  if (pa_.mainloop_poll(loop_) < 0) return false;
  return pa_.mainloop_dispatch(loop_) >= 0;
}

bool PulseSession::pump() {
  while (PA_CONTEXT_IS_GOOD(pa_.context_get_state(context_))) {
    if (pa_.mainloop_prepare(loop_, 0) < 0 || pa_.mainloop_poll(loop_) < 0) return false;
    int dispatched = pa_.mainloop_dispatch(loop_);
    if (dispatched < 0) return false;
    if (dispatched == 0) return true;
  }
  return false;
}

void PulseSession::await(pa_operation* op, const bool& done, const std::string& what) {
  if (!op) fail(what);
  bool finished = runUntil(kRequestTimeout, [&] { return done; });
  if (!finished) pa_.operation_cancel(op);
  pa_.operation_unref(op);
  if (finished) return;
  if (!PA_CONTEXT_IS_GOOD(pa_.context_get_state(context_))) fail(what);
  fail(what, PA_ERR_TIMEOUT);
}

PulseSession::ServerInfo PulseSession::serverInfo() {
  struct Answer {
    ServerInfo info;
    bool done = false;
  } answer;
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

void PulseSession::fail(const std::string& what, int error) const {
  throw failures::IOError(what + ": " + errorText(pa_, error));
}

}  // namespace platform
