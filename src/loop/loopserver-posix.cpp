// Loop repeaters through the PulseAudio client library (PipeWire's PulseAudio service
// included): the module list tells which loopbacks are Ondix's, the stream lists tell
// where their sound goes now, how late and whether it is muted.
#include <chrono>
#include <map>
#include <memory>

#include "failures/failures.h"
#include "loop/loopserver.h"
#include "platform/pulseclient-posix.h"
#include "platform/soundreading-posix.h"

namespace ondix {

namespace {

using platform::PulseSession;

const char* const kServerWords = "The sound server (PulseAudio)";

// The loops among the modules, by index.
std::map<std::uint32_t, LoopSettings> markedModules(
    const std::vector<platform::PulseModule>& modules) {
  std::map<std::uint32_t, LoopSettings> loops;
  for (const platform::PulseModule& m : modules) {
    if (m.name != kLoopModuleName) continue;
    if (auto loop = parseLoopModuleArguments(m.argument)) loops[m.index] = *loop;
  }
  return loops;
}

std::map<std::uint32_t, LoopSettings> markedModules(PulseSession& s) {
  return markedModules(s.list(platform::PulseList::Modules).modules);
}

// Waits for a callback that reports success or failure.
struct Outcome {
  bool done = false;
  bool ok = false;
};
void onSuccess(pa_context*, int success, void* userdata) {
  auto* o = static_cast<Outcome*>(userdata);
  o->ok = success != 0;
  o->done = true;
}

struct Loaded {
  bool done = false;
  std::uint32_t index = PA_INVALID_INDEX;
};
void onLoaded(pa_context*, std::uint32_t index, void* userdata) {
  auto* l = static_cast<Loaded*>(userdata);
  l->index = index;
  l->done = true;
}

struct Found {
  bool done = false;
  bool exists = false;
};
template <typename Info>
void onDevice(pa_context*, const Info* info, int eol, void* userdata) {
  auto* f = static_cast<Found*>(userdata);
  if (eol == 0 && info) f->exists = true;
  if (eol != 0) f->done = true;
}

void requireDevice(PulseSession& s, bool sink, const std::string& name) {
  Found f;
  std::string what = std::string(kServerWords) + " did not answer about the " +
                     (sink ? "sink " : "source ") + name;
  pa_operation* op = sink ? s.api().context_get_sink_info_by_name(s.context(), name.c_str(),
                                                                  onDevice<pa_sink_info>, &f)
                          : s.api().context_get_source_info_by_name(s.context(), name.c_str(),
                                                                    onDevice<pa_source_info>, &f);
  s.await(op, f.done, what);
  if (!f.exists)
    throw failures::LookupError(std::string("The sound server has no ") +
                                (sink ? "sink" : "source") + " named \"" + name + "\"");
}

// Mutes or unmutes every stream of module `index`; the number of streams found.
int muteStreams(PulseSession& s, std::uint32_t index, LoopSound sound) {
  int muted = sound == LoopSound::Muted ? 1 : 0;
  int found = 0;
  std::string what = std::string(kServerWords) + " did not change the loop's mute state";
  platform::PulseLists lists =
      s.list(platform::PulseList::SinkInputs | platform::PulseList::SourceOutputs);
  for (const platform::PulseStream& in : lists.sinkInputs) {
    if (in.module != index) continue;
    ++found;
    Outcome o;
    s.await(s.api().context_set_sink_input_mute(s.context(), in.index, muted, onSuccess, &o),
            o.done, what);
    if (!o.ok) s.fail(what);
  }
  for (const platform::PulseStream& out : lists.sourceOutputs) {
    if (out.module != index) continue;
    ++found;
    Outcome o;
    s.await(s.api().context_set_source_output_mute(s.context(), out.index, muted, onSuccess, &o),
            o.done, what);
    if (!o.ok) s.fail(what);
  }
  return found;
}

// How long a loaded loop's two streams may take to appear.
constexpr auto kStreamsTimeout = std::chrono::seconds(5);

void onStreamEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* userdata) {
  *static_cast<bool*>(userdata) = true;
}

// Sets `event` at every new, changed or removed stream of the server from now on.
void watchStreams(PulseSession& s, bool& event) {
  s.api().context_set_subscribe_callback(s.context(), onStreamEvent, &event);
  Outcome o;
  std::string what = std::string(kServerWords) + " did not report its streams";
  auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                  PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
  s.await(s.api().context_subscribe(s.context(), mask, onSuccess, &o), o.done, what);
  if (!o.ok) s.fail(what);
}

// Unloads the module of a launch that failed after loading it, on a connection of its
// own (the launch's may be broken); the launch's failure is the one to tell, so a
// failure here is not.
void unloadAfterFailure(std::uint32_t index) {
  try {
    PulseSession s;
    Outcome o;
    s.await(s.api().context_unload_module(s.context(), index, onSuccess, &o), o.done, "unload");
  } catch (const failures::Error&) {
  }
}

}  // namespace

std::vector<LoopModule> listLoopModules() {
  using platform::PulseList;
  std::shared_ptr<const platform::SoundReading> reading = platform::readSoundServer({"loops"});
  if (reading->serverAbsent) return {};  // no server: no loop can be loaded
  if (!reading->has(PulseList::Modules)) throw failures::IOError(reading->failure);
  auto loops = markedModules(reading->lists.modules);
  if (loops.empty()) return {};
  // A stream whose properties the client library cannot read (a value over its limit, as
  // another program may set) ends the connection: the loops are then listed as loaded,
  // without what their streams would tell.
  const platform::PulseLists& lists = reading->lists;
  const bool streamsRead = reading->has(PulseList::Sinks | PulseList::Sources |
                                        PulseList::SinkInputs | PulseList::SourceOutputs);
  static const std::vector<platform::PulseStream> none;
  const auto& inputs = streamsRead ? lists.sinkInputs : none;
  const auto& outputs = streamsRead ? lists.sourceOutputs : none;
  auto nameAt = [](const std::vector<platform::PulseDevice>& devices, std::uint32_t index) {
    const platform::PulseDevice* d = platform::deviceAt(devices, index);
    return d ? d->name : std::string();
  };
  std::vector<LoopModule> found;
  for (const auto& [index, loop] : loops) {
    LoopModule m;
    m.index = index;
    m.loop = loop;
    std::optional<pa_usec_t> in, out;
    for (const platform::PulseStream& e : inputs) {
      if (e.module != index) continue;
      m.currentSink = nameAt(lists.sinks, e.device);
      if (e.muted) m.sound = LoopSound::Muted;
      m.corked = e.corked;
      in = e.delayUsec;
    }
    for (const platform::PulseStream& e : outputs) {
      if (e.module != index) continue;
      m.currentSource = nameAt(lists.sources, e.device);
      if (e.muted) m.sound = LoopSound::Muted;
      out = e.delayUsec;
    }
    // PipeWire reports no latency of its streams: nothing there is measured.
    if (in && out && *in + *out > 0) m.measuredLatencyMs = static_cast<double>(*in + *out) / 1000.0;
    found.push_back(std::move(m));
  }
  return found;
}

std::uint32_t loadLoopModule(const LoopSettings& loop) {
  std::string arguments = loopModuleArguments(loop);
  PulseSession s;
  requireDevice(s, false, loop.source);
  requireDevice(s, true, loop.sink);
  bool streamEvent = false;
  watchStreams(s, streamEvent);
  Loaded l;
  std::string what = std::string(kServerWords) + " did not load the loopback from " + loop.source +
                     " to " + loop.sink;
  s.await(s.api().context_load_module(s.context(), std::string(kLoopModuleName).c_str(),
                                      arguments.c_str(), onLoaded, &l),
          l.done, what);
  if (l.index == PA_INVALID_INDEX) s.fail(what);
  try {
    // The server may remember a muted stream of the same name from an earlier stop; a
    // launched loop plays. Its streams may come a moment after the module (PipeWire):
    // each new stream is an event to look again at.
    auto deadline = std::chrono::steady_clock::now() + kStreamsTimeout;
    for (;;) {
      streamEvent = false;
      if (muteStreams(s, l.index, LoopSound::Playing) >= 2) break;
      if (!s.runUntil(deadline - std::chrono::steady_clock::now(), [&] { return streamEvent; })) {
        if (!PA_CONTEXT_IS_GOOD(s.api().context_get_state(s.context())))
          s.fail(std::string(kServerWords) + " failed while the loop started");
        throw failures::IOError(
            "The loop from " + loop.source + " to " + loop.sink +
            " did not start: the sound server loaded it (module " + std::to_string(l.index) +
            ") but its two streams did not appear within " +
            std::to_string(kStreamsTimeout.count()) + " s; it was unloaded again");
      }
    }
  } catch (const failures::Error&) {
    unloadAfterFailure(l.index);
    throw;
  }
  return l.index;
}

void unloadLoopModule(std::uint32_t index) {
  PulseSession s;
  if (!markedModules(s).count(index)) return;
  Outcome o;
  std::string what =
      std::string(kServerWords) + " did not unload the loop (module " + std::to_string(index) + ")";
  s.await(s.api().context_unload_module(s.context(), index, onSuccess, &o), o.done, what);
  if (o.ok) return;
  // Another Ondix may have closed it meanwhile: a loop that is gone is closed.
  int error = s.api().context_errno(s.context());
  if (error == PA_ERR_NOENTITY && !markedModules(s).count(index)) return;
  s.fail(what, error);
}

void setLoopSound(std::uint32_t index, LoopSound sound) {
  PulseSession s;
  if (!markedModules(s).count(index))
    throw failures::LookupError("The loop (module " + std::to_string(index) +
                                ") is no longer loaded");
  if (muteStreams(s, index, sound) == 0)
    throw failures::IOError("The loop (module " + std::to_string(index) + ") has no streams to " +
                            (sound == LoopSound::Muted ? "mute" : "unmute"));
}

}  // namespace ondix
