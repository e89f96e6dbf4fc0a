/*
 * Turns what the sound server tells of each repeater's streams into layered verdicts, then into
 * one word or a few lines of text. readHealth gathers the plans of the repeaters that are not
 * closed, asks the server about all their owners in one survey, and hands each plan with its
 * streams to judgeHealth. Repeaters without a plan, or a survey that failed, go through
 * unmeasuredHealth instead. healthWord and healthLines work only from the finished reading and
 * share overBound, so both agree on when a delay is late.
 */
#include "repeaters/repeaterhealth.h"

#include <cmath>
#include <cstdio>

#include "repeaters/repeater.h"

namespace ondix {

namespace {

using platform::SoundStream;
using platform::StreamDirection;
using platform::StreamState;

LayerReading yes() { return {Verdict::Yes, "", ""}; }
LayerReading no(std::string word, std::string reason) {
  return {Verdict::No, std::move(word), std::move(reason)};
}
LayerReading unmeasured(std::string reason) {
  return {Verdict::NotMeasured, "unmeasured", std::move(reason)};
}

const char* directionWord(StreamDirection d) {
  return d == StreamDirection::Capture ? "capture" : "playback";
}

std::string decibels(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS", db);
  return text;
}

// The stream of one direction: the first on the wanted device, else the first at all.
const SoundStream* streamOf(const std::vector<SoundStream>& streams, StreamDirection d,
                            const std::string& wanted) {
  // The result points into `streams`, so it is valid only while that vector lives unchanged. The
  // fallback to the first stream lets judgeHealth tell a moved stream from a lost one.
  const SoundStream* first = nullptr;
  for (const auto& s : streams) {
    if (s.direction != d) continue;
    if (!wanted.empty() && s.device == wanted) return &s;
    if (!first) first = &s;
  }
  return first;
}

}  // namespace

std::string verdictWord(Verdict v) {
  switch (v) {
    case Verdict::Yes: return "yes";
    case Verdict::No: return "no";
    case Verdict::NotMeasured: break;
  }
  return "not measured";
}

RepeaterHealth judgeHealth(const StreamPlan& plan, const std::vector<SoundStream>& streams,
                           HealthDepth depth) {
  RepeaterHealth h;
  h.depth = depth;
  h.alive = yes();
  h.clocks = plan.clocks;
  // Ties each direction's planned device to the field of `h` that reports it, so writing `shown`
  // fills capturedFrom or playedTo directly. Capture stays at index 0 and playback at index 1,
  // since the delay and signal steps below index by position.
  struct Wanted {
    StreamDirection direction;
    const std::optional<std::string>& device;
    std::optional<std::string>& shown;
    const SoundStream* found = nullptr;
  };
  Wanted wanted[] = {{StreamDirection::Capture, plan.capture, h.capturedFrom},
                     {StreamDirection::Playback, plan.playback, h.playedTo}};
  std::vector<const SoundStream*> present;
  for (auto& w : wanted) {
    if (!w.device) continue;
    w.found = streamOf(streams, w.direction, *w.device);
    if (!w.found) continue;
    w.shown = w.found->device;
    present.push_back(w.found);
  }

  // Without a device there is nothing to lose, so these layers are unmeasured rather than no, and
  // healthWord does not call the repeater lost.
  if (!plan.capture && !plan.playback) {
    h.connected = unmeasured("it uses no sound device");
    h.flowing = unmeasured("it uses no sound device");
  } else {
    h.connected = yes();
    // The first fault found keeps the verdict, capture before playback. An empty planned device
    // accepts wherever the stream is, so it can be lost but not moved.
    for (const auto& w : wanted) {
      if (!w.device || h.connected.verdict != Verdict::Yes) continue;
      if (!w.found)
        h.connected = no("lost", std::string("the sound server has no ") +
                                     directionWord(w.direction) + " stream of it");
      else if (!w.device->empty() && w.found->device != *w.device)
        h.connected = no("moved", std::string("its ") + directionWord(w.direction) +
                                      " stream is on " + w.found->device + ", not on " + *w.device);
    }
    // A separate pass, because the loop above stops judging at the first no. With capture lost and
    // playback moved, connected says "lost" but movedOff still gets the playback device.
    for (const auto& w : wanted)
      if (w.found && w.device && !w.device->empty() && w.found->device != *w.device)
        h.movedOff.push_back(*w.device);
    h.flowing = yes();
    // Tested before the stream states, so a halted process is given as the reason even when its
    // streams are also corked or suspended.
    if (plan.run == OwnerRun::Halted)
      h.flowing = no("stalled", "its process is stopped, so its streams get no sound");
    for (const SoundStream* s : present) {
      if (h.flowing.verdict != Verdict::Yes) break;
      if (s->state == StreamState::Corked)
        h.flowing = no("stalled", std::string("its ") + directionWord(s->direction) +
                                      " stream is corked (held)");
      else if (s->state == StreamState::Suspended)
        h.flowing = no("suspended", "the device " + s->device + " is suspended");
    }
    // Only a repeater with no stream at all stalls here. If one of two is lost and the other runs,
    // flowing stays yes and connected carries the fault.
    if (present.empty() && h.flowing.verdict == Verdict::Yes)
      h.flowing = no("stalled", "it has no streams");
  }

  if (!present.empty()) {
    // The delays of both directions add up: 20 ms and 35.5 ms give 55.5 ms. One stream without a
    // delay voids the sum, since a partial total would pass for the whole, and its reason becomes
    // the note.
    double delay = 0;
    for (const SoundStream* s : present) {
      delay += s->delayMs;
      if (!s->delayNotTold.empty()) h.delayNote = s->delayNotTold;
    }
    if (h.delayNote.empty()) h.delayMs = delay;
    if (h.delayMs && plan.owner.kind == platform::StreamOwner::Kind::Process && wanted[0].found &&
        wanted[1].found)
      h.delayNote =
          "in the sound server; the sound its process holds between its streams is not "
          "counted";
  }

  // The order of these cases matters. A muted playback stream is silent whatever its peak, while a
  // muted capture stream decides only when there is no peak to judge by.
  const SoundStream* playback = wanted[1].found;
  if (depth == HealthDepth::Streams)
    h.signal = unmeasured("the level was not read");
  else if (!playback)
    h.signal = unmeasured("it has no playback stream to read the level of");
  else if (playback->muting == platform::StreamMuting::Muted) {
    h.levelDb = playback->peakDb;
    h.signal = no("silent", "its playback stream is muted");
  } else if (!playback->peakDb && wanted[0].found &&
             wanted[0].found->muting == platform::StreamMuting::Muted)
    h.signal = no("silent", "its capture stream is muted");
  else if (!playback->peakDb)
    h.signal = unmeasured(playback->levelNotRead.empty() ? "the sound server gave no level"
                                                         : playback->levelNotRead);
  else {
    h.levelDb = playback->peakDb;
    // A peak of -42.5 reads yes; -71.3 reads no.
    if (*playback->peakDb > kSignalThresholdDb)
      h.signal = yes();
    else
      h.signal = no("silent", "its peak " + decibels(*playback->peakDb) + " is below " +
                                  decibels(kSignalThresholdDb));
  }
  return h;
}

RepeaterHealth unmeasuredHealth(RepeaterStatus status, const std::string& why) {
  RepeaterHealth h;
  h.alive = status == RepeaterStatus::Closed ? no("closed", "it is closed") : yes();
  // The three layers get one identical reading, which healthLines relies on to fold them into a
  // single line.
  h.connected = h.flowing = h.signal = unmeasured(why);
  return h;
}

std::vector<RepeaterHealth> readHealth(const std::vector<const Repeater*>& repeaters,
                                       HealthDepth depth) {
  std::vector<RepeaterHealth> result(repeaters.size());
  std::vector<std::optional<StreamPlan>> plans(repeaters.size());
  std::vector<platform::StreamOwner> owners;
  for (size_t k = 0; k < repeaters.size(); ++k) {
    const Repeater& r = *repeaters[k];
    // Read once, so the same status decides whether a plan is asked for and what unmeasuredHealth
    // says.
    const RepeaterStatus status = r.status();
    if (status != RepeaterStatus::Closed) plans[k] = r.streamPlan();
    if (plans[k])
      owners.push_back(plans[k]->owner);
    else
      result[k] = unmeasuredHealth(status, "the " + r.type() + " kind tells no streams");
  }
  if (owners.empty()) {
    for (size_t k = 0; k < repeaters.size(); ++k)
      result[k].delayBoundMs = repeaters[k]->delayBoundMs();
    return result;
  }
  platform::StreamSurvey survey = platform::surveySoundStreams(
      owners, depth == HealthDepth::StreamsAndLevel ? platform::LevelReading::With
                                                    : platform::LevelReading::Without);
  // `owners` skips repeaters without a plan, so survey lists are counted apart from `k`. If the
  // second of three has no plan, lists 0 and 1 belong to repeaters 0 and 2. This needs one list
  // per owner, in the order of `owners`.
  size_t next = 0;
  for (size_t k = 0; k < repeaters.size(); ++k) {
    if (!plans[k]) continue;
    const auto& streams = survey.streams[next++];
    result[k] = survey.notMeasured ? unmeasuredHealth(RepeaterStatus::Running, *survey.notMeasured)
                                   : judgeHealth(*plans[k], streams, depth);
  }
  // Done last because the loop above replaces whole results and would wipe these fields.
  for (size_t k = 0; k < repeaters.size(); ++k) {
    result[k].delayBoundMs = repeaters[k]->delayBoundMs();
    result[k].lateNote = repeaters[k]->lateNote();
  }
  return result;
}

std::vector<const Repeater*> plainPointers(
    const std::vector<std::shared_ptr<Repeater>>& repeaters) {
  // The pointers own nothing; the shared pointers must outlive their use.
  std::vector<const Repeater*> plain;
  for (const auto& r : repeaters) plain.push_back(r.get());
  return plain;
}

bool overBound(const RepeaterHealth& h) {
  // Both values must be present, and a delay equal to the bound is not over it.
  return h.delayMs && h.delayBoundMs && *h.delayMs > *h.delayBoundMs;
}

std::string healthWord(const RepeaterHealth& h) {
  const LayerReading* layers[] = {&h.alive, &h.connected, &h.flowing, &h.signal};
  for (const LayerReading* layer : layers)
    if (layer->verdict == Verdict::No) return layer->word;
  if (overBound(h)) return "late";
  // No layer reads no by now, so anything but yes is unmeasured. The signal is excused when the
  // depth left it out.
  for (const LayerReading* layer : layers)
    if (layer->verdict != Verdict::Yes && (layer != &h.signal || h.depth != HealthDepth::Streams))
      return "unmeasured";
  return "ok";
}

std::string healthLines(const RepeaterHealth& h) {
  std::string text;
  auto layer = [&](const char* name, const LayerReading& l) {
    text += std::string(name) + ": " + verdictWord(l.verdict);
    if (l.verdict != Verdict::Yes && !l.reason.empty()) text += " (" + l.reason + ")";
    text += ".\n";
  };
  layer("Alive", h.alive);
  auto sameAsConnected = [&](const LayerReading& l) {
    return l.verdict == h.connected.verdict && l.reason == h.connected.reason;
  };
  // Reasons are compared too: a repeater without devices has a different reason for its signal, so
  // its layers print separately.
  if (h.connected.verdict == Verdict::NotMeasured && sameAsConnected(h.flowing) &&
      sameAsConnected(h.signal)) {
    layer("Connected, flowing, signal", h.connected);
  } else {
    layer("Connected", h.connected);
    layer("Flowing", h.flowing);
    layer("Signal", h.signal);
  }
  if (h.capturedFrom) text += "Captures from " + *h.capturedFrom + ".\n";
  if (h.playedTo) text += "Plays to " + *h.playedTo + ".\n";
  std::string bound = h.delayBoundMs ? "its bound " + std::to_string(*h.delayBoundMs) + " ms" : "";
  if (h.delayMs) {
    // A delay of 84.6 with no note and a bound of 200 gives "Delay 85 ms; within its bound 200
    // ms." The note follows the number directly, so it must read on from it.
    text += "Delay " + std::to_string(std::lround(*h.delayMs)) + " ms" +
            (h.delayNote.empty() ? "" : " " + h.delayNote) +
            (bound.empty() ? "" : (overBound(h) ? "; over " : "; within ") + bound) + ".\n";
    if (overBound(h) && !h.lateNote.empty()) text += h.lateNote + ".\n";
  } else if (!h.delayNote.empty()) {
    text +=
        "Delay not measured (" + h.delayNote + ")" + (bound.empty() ? "" : "; " + bound) + ".\n";
  }
  if (h.levelDb) text += "Level " + decibels(*h.levelDb) + ".\n";
  return text;
}

}  // namespace ondix
