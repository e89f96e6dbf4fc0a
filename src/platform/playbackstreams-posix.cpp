/*
 * Gathers PulseAudio's callback-driven lists of sink inputs and sinks into vectors. Each list
 * function passes a local collector to its query and waits on the collector's done flag, while the
 * callback adds one entry per call until eol ends the list.
 */
#include "platform/playbackstreams-posix.h"

#include <cstdlib>

namespace platform {

namespace {

template <typename Entry>
struct Gathered {
  std::vector<Entry> entries;
  bool done = false;
  bool failed = false;
};

struct StreamListing {
  const PulseApi* pa;
  Gathered<PlaybackStream> g;
};

void onSinkInput(pa_context*, const pa_sink_input_info* i, int eol, void* self) {
  auto* l = static_cast<StreamListing*>(self);
  // A negative eol is an error, a positive one the normal end. Both set done, so that the wait can
  // end; failed tells them apart.
  if (eol < 0) l->g.failed = true;
  if (eol != 0) {
    l->g.done = true;
    return;
  }
  if (!i) return;
  PlaybackStream s;
  s.index = i->index;
  s.sink = i->sink;
  s.processId = processIdOf(*l->pa, i->proplist);
  // PA_INVALID_INDEX means that no module owns the stream; it is not stored, so that ownedBy
  // cannot match it as a module's index.
  if (i->owner_module != PA_INVALID_INDEX) s.module = i->owner_module;
  s.volume = i->volume;
  s.muted = i->mute != 0;
  l->g.entries.push_back(s);
}

void onSink(pa_context*, const pa_sink_info* i, int eol, void* self) {
  auto* g = static_cast<Gathered<SinkEntry>*>(self);
  if (eol < 0) g->failed = true;
  if (eol != 0) {
    g->done = true;
    return;
  }
  if (i)
    g->entries.push_back(
        {i->index, i->name ? i->name : "", i->monitor_source_name ? i->monitor_source_name : ""});
}

const char* const kNoList = "The sound server (PulseAudio) did not list its ";

}  // namespace

std::vector<PlaybackStream> listPlaybackStreams(PulseSession& session) {
  StreamListing l{&session.api(), {}};
  const std::string what = std::string(kNoList) + "playback streams";
  session.await(session.api().context_get_sink_input_info_list(session.context(), onSinkInput, &l),
                l.g.done, what);
  // An error sets done too, so the entries gathered before it must not pass for the whole list.
  if (l.g.failed) session.fail(what);
  return std::move(l.g.entries);
}

std::vector<SinkEntry> listSinks(PulseSession& session) {
  Gathered<SinkEntry> g;
  const std::string what = std::string(kNoList) + "sinks";
  session.await(session.api().context_get_sink_info_list(session.context(), onSink, &g), g.done,
                what);
  if (g.failed) session.fail(what);
  return std::move(g.entries);
}

// The mean over the channels as a share of PA_VOLUME_NORM: channels at full and half of it give
// 0.75. Without channels the level is 1.0, which avoids dividing by zero.
StreamVolume volumeOf(const PlaybackStream& s) {
  double sum = 0;
  for (unsigned c = 0; c < s.volume.channels; ++c) sum += s.volume.values[c];
  double level = s.volume.channels ? sum / s.volume.channels / PA_VOLUME_NORM : 1.0;
  return {level, s.muted};
}

bool ownedBy(const StreamOwner& owner, const PlaybackStream& stream) {
  if (owner.kind == StreamOwner::Kind::Process) return stream.processId == owner.id;
  return stream.module == owner.id;
}

}  // namespace platform
