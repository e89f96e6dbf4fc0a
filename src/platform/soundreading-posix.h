#pragma once
// One reading of the sound server (its modules, devices, streams and name, all asked at
// once) for those who look at the repeaters' streams, shared while a SharedSoundReading is
// open.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pulseclient-posix.h"

namespace platform {

struct SoundReading {
  // The connection it was read on, left open for level meters; null when none was made.
  std::shared_ptr<PulseSession> session;
  // Nothing listens at the server's address (no server runs).
  bool serverAbsent = false;
  PulseLists lists;
  PulseList read = PulseList::None;  // the lists read whole
  // Why the lists not read whole were not, when there are any: the server's absence, the
  // connection's failure or the first list's that failed.
  std::string failure;
  bool has(PulseList wanted) const { return holds(read, wanted); }
};

// A reading of every list for those named in `askers` (each a word for what it is asked
// about: an owner's streams, the loopbacks): the open SharedSoundReading's, unless it has
// already told one of them, else a new one (kept there as the one to share). Never throws
// for want of a server: that is told in the reading.
std::shared_ptr<const SoundReading> readSoundServer(const std::vector<std::string>& askers);

// The word for an owner's streams among readSoundServer's askers.
std::string streamsAsker(const StreamOwner& owner);

}  // namespace platform
