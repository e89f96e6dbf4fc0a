// The volume words: any text is a volume or a ValueError; a volume applied to any level
// gives a finite level within 0 and the loudest, and the text of a volume set in percent
// reads back as that volume.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>

#include "corekit/errors.h"
#include "fuzzcheck.h"
#include "repeaters/repeatervolume.h"

using fuzzcheck::show;
using ondix::VolumeChange;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  const double start = fdp.ConsumeFloatingPointInRange<double>(0.0, ondix::kLoudestLevel);
  const bool muted = fdp.ConsumeBool();
  const std::string word = fdp.ConsumeRemainingBytesAsString();
  VolumeChange change;
  try {
    change = ondix::parseVolumeChange(word);
  } catch (const corekit::ValueError&) {
    return 0;
  }
  platform::StreamVolume v = ondix::applyVolumeChange({start, muted}, change);
  FUZZ_CHECK(std::isfinite(v.level) && v.level >= 0 && v.level <= ondix::kLoudestLevel,
             "word " + show(word) + " gives level " + std::to_string(v.level));
  const std::string text = ondix::volumeText(v);
  const std::string percent = text.substr(0, text.find(' '));
  platform::StreamVolume again =
      ondix::applyVolumeChange({1.0, false}, ondix::parseVolumeChange(percent));
  FUZZ_CHECK(ondix::volumePercent(again) == ondix::volumePercent(v),
             "word " + show(word) + " text " + show(text));
  return 0;
}
