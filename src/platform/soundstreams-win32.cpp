// Windows gives no per-stream view of the repeaters' sound: nothing is measured.
#include "platform/soundstreams.h"

namespace platform {

StreamSurvey surveySoundStreams(const std::vector<StreamOwner>& owners, LevelReading) {
  StreamSurvey survey;
  survey.notMeasured = "the streams of repeaters are not measured on Windows";
  survey.streams.resize(owners.size());
  return survey;
}

// Nothing is read from a sound server here: there is nothing to keep.
struct SharedSoundReading::Kept {};
SharedSoundReading::SharedSoundReading() : previous_(nullptr) {}
SharedSoundReading::~SharedSoundReading() = default;

}  // namespace platform
