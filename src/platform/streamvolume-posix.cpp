// Stream volumes through the PulseAudio client library (PipeWire's PulseAudio service
// included): the sink input's volume, all its channels at one level, and its mute.
#include <algorithm>
#include <cmath>

#include "failures/failures.h"
#include "platform/pulseclient-posix.h"
#include "platform/soundreading-posix.h"
#include "platform/streamvolume.h"

namespace platform {

namespace {

// The answer to one request: `done` says that it came, `ok` what it was, so a refusal is told from
// an answer still awaited.
struct Outcome {
  bool done = false;
  bool ok = false;
};

void onSuccess(pa_context*, int success, void* self) {
  auto* o = static_cast<Outcome*>(self);
  o->ok = success != 0;
  o->done = true;
}

// Runs one request that answers success or failure; `start` sends it with the callback.
template <typename Start>
void awaitSuccess(PulseSession& s, Start start, const std::string& what) {
  // The callback writes through this local's address, so the request has to be answered while this
  // call is still waiting.
  Outcome o;
  s.await(start(&o), o.done, what);
  if (!o.ok) s.fail(what);
}

}  // namespace

std::vector<std::optional<StreamVolume>> readStreamVolumes(const std::vector<StreamOwner>& owners) {
  std::vector<std::optional<StreamVolume>> volumes(owners.size());
  if (owners.empty()) return volumes;
  std::vector<std::string> askers;
  for (const StreamOwner& o : owners) askers.push_back("volume of " + streamsAsker(o));
  std::shared_ptr<const SoundReading> reading = readSoundServer(askers);
  // Without a list of sink inputs every entry stays nullopt; reading does not throw for it, while
  // changing a volume does report failures.
  if (!reading->has(PulseList::SinkInputs)) return volumes;
  for (size_t k = 0; k < owners.size(); ++k)
    for (const auto& s : reading->lists.sinkInputs)
      if (ownedBy(owners[k], s)) {
        volumes[k] = volumeOf(s);
        break;
      }
  return volumes;
}

StreamVolume changeStreamVolume(const StreamOwner& owner,
                                const std::function<StreamVolume(const StreamVolume&)>& change) {
  PulseSession session("Ondix volume");
  std::optional<StreamVolume> result;
  const std::string what = "The sound server (PulseAudio) did not change the volume";
  for (const auto& s : session.list(PulseList::SinkInputs).sinkInputs) {
    if (!ownedBy(owner, s)) continue;
    // `change` runs once for each matching stream with that stream's own volume, so a relative
    // step keeps differences between streams.
    StreamVolume now = volumeOf(s);
    StreamVolume wanted = change(now);
    // Volume and mute are sent only where they differ; a change of mute alone leaves unequal
    // channel levels untouched.
    if (wanted.level != now.level) {
      pa_cvolume v = s.volume;
      // Clamped before the conversion, as pa_volume_t is unsigned and a negative level would not
      // fit. With PA_VOLUME_NORM at 65536, level 0.5 becomes 32768 in every channel; the copied
      // `v` keeps the stream's channel count.
      double raw = std::clamp(wanted.level * PA_VOLUME_NORM, 0.0, double(PA_VOLUME_MAX));
      for (unsigned c = 0; c < v.channels; ++c) v.values[c] = pa_volume_t(std::lround(raw));
      awaitSuccess(
          session,
          [&](Outcome* o) {
            return session.api().context_set_sink_input_volume(session.context(), s.index, &v,
                                                               onSuccess, o);
          },
          what);
    }
    if (wanted.muted != now.muted)
      awaitSuccess(
          session,
          [&](Outcome* o) {
            return session.api().context_set_sink_input_mute(session.context(), s.index,
                                                             wanted.muted ? 1 : 0, onSuccess, o);
          },
          what);
    // The first matching stream gives the result, the same one readStreamVolumes reports; it is
    // the volume asked for, not read back from the server.
    if (!result) result = wanted;
  }
  // Still empty only when no sink input belonged to the owner.
  if (!result) throw failures::LookupError("The sound server has no playback stream of it");
  return *result;
}

}  // namespace platform
