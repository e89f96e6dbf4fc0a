/*
 * Reads the sound server whole and lets the askers on one thread share the result. readSoundServer
 * finds the innermost open SharedSoundReading through a thread-local pointer and, where none is
 * open, makes a fresh reading for each call. Failures to connect or to list end up in the
 * reading's text, not in an exception.
 */
#include "platform/soundreading-posix.h"

#include <algorithm>
#include <set>

#include "failures/failures.h"
#include "platform/soundstreams.h"

namespace platform {

struct SharedSoundReading::Kept {
  std::shared_ptr<const SoundReading> reading;
  std::set<std::string> told;  // those it has answered
};

namespace {

// The innermost open SharedSoundReading's.
thread_local SharedSoundReading::Kept* openKept = nullptr;

constexpr PulseList kEveryList = PulseList::Modules | PulseList::Sinks | PulseList::Sources |
                                 PulseList::SinkInputs | PulseList::SourceOutputs |
                                 PulseList::Server;

std::shared_ptr<const SoundReading> newReading() {
  auto reading = std::make_shared<SoundReading>();
  try {
    std::unique_ptr<PulseSession> session =
        PulseSession::connectIfThere("Ondix", &reading->failure);
    if (!session) {
      reading->serverAbsent = true;
      // connectIfThere has already put the reason in `failure`.
      return reading;
    }
    reading->session = std::move(session);
    reading->read = reading->session->listWhatAnswers(kEveryList, reading->lists, reading->failure);
  } catch (const failures::IOError& e) {
    reading->failure = e.what();
  }
  return reading;
}

}  // namespace

SharedSoundReading::SharedSoundReading() : previous_(openKept), kept_(std::make_unique<Kept>()) {
  openKept = kept_.get();
}

// Scopes must close in the reverse order of opening, or this restores the wrong one.
SharedSoundReading::~SharedSoundReading() { openKept = previous_; }

std::shared_ptr<const SoundReading> readSoundServer(const std::vector<std::string>& askers) {
  if (!openKept) return newReading();
  SharedSoundReading::Kept& kept = *openKept;
  bool toldBefore = std::any_of(askers.begin(), askers.end(),
                                [&](const std::string& a) { return kept.told.count(a) > 0; });
  // After A and B have asked, A asking again replaces the reading; `told` then holds only A, so
  // B's next call shares the new one. Callers still holding the old reading keep it alive.
  if (!kept.reading || toldBefore) {
    kept.reading = newReading();
    kept.told.clear();
  }
  kept.told.insert(askers.begin(), askers.end());
  return kept.reading;
}

std::string streamsAsker(const StreamOwner& owner) {
  // The prefix keeps process 7 and module 7 apart.
  return (owner.kind == StreamOwner::Kind::Process ? "process " : "module ") +
         std::to_string(owner.id);
}

}  // namespace platform
