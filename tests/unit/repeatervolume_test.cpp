#include "repeaters/repeatervolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "corekit/errors.h"

using ondix::applyVolumeChange;
using ondix::parseVolumeChange;
using ondix::VolumeChange;
using platform::StreamVolume;

namespace {

// Each word, applied to 50 % unmuted: the level and mute it gives.
TEST(VolumeWords, EachFormSetsOrChangesTheLevel) {
  struct Case {
    const char* word;
    double level;
    bool muted;
  } cases[] = {
      {"75%", 0.75, false},
      {"0%", 0.0, false},
      {"200%", 2.0, false},
      {"12.5%", 0.125, false},
      {"+10%", 0.6, false},
      {"-10%", 0.4, false},
      {"-80%", 0.0, false},   // no lower than silence
      {"+180%", 2.0, false},  // no louder than the most
      {"0dB", 1.0, false},
      {"0DB", 1.0, false},
      // A sign changes the volume by that much; on the cubic scale 6 dB is a factor of
      // 10^(6/60) on the level.
      {"-6dB", 0.5 * std::pow(10.0, -6.0 / 60), false},
      {"+3dB", 0.5 * std::pow(10.0, 3.0 / 60), false},
      {"+60dB", 2.0, false},
      {"mute", 0.5, true},
      {"Mute", 0.5, true},
      {"unmute", 0.5, false},
  };
  for (const auto& c : cases) {
    StreamVolume v = applyVolumeChange({0.5, false}, parseVolumeChange(c.word));
    EXPECT_NEAR(v.level, c.level, 1e-9) << c.word;
    EXPECT_EQ(v.muted, c.muted) << c.word;
  }
  EXPECT_FALSE(applyVolumeChange({0.5, true}, parseVolumeChange("unmute")).muted);
  // A level set in decibels: -6 dB of loudness is the level 10^(-6/60).
  EXPECT_NEAR(applyVolumeChange({0.5, true}, parseVolumeChange("6dB")).level,
              std::pow(10.0, 6.0 / 60), 1e-9);
  // A level leaves the mute as it was.
  EXPECT_TRUE(applyVolumeChange({0.5, true}, parseVolumeChange("80%")).muted);
}

TEST(VolumeWords, OtherWordsAreRefusedWithTheAcceptedForms) {
  for (const char* word : {"",     "50",     "%",     "dB",   "+",
                           "-%",   "loud",   "50 %",  "5O%",  "1e2%",
                           "nan%", "inf%",   "0x10%", "--5%", "+-5%",
                           "50%%", "1.2.3%", "muted", "6 dB", "1234567890123%"}) {
    try {
      parseVolumeChange(word);
      ADD_FAILURE() << "taken: " << word;
    } catch (const corekit::ValueError& e) {
      EXPECT_NE(std::string(e.what()).find(ondix::kVolumeForms), std::string::npos) << word;
    }
  }
  EXPECT_THROW(parseVolumeChange("201%"), corekit::ValueError);
}

TEST(VolumeWords, TextShowsPercentDecibelsAndMute) {
  EXPECT_EQ(ondix::volumeText({1.0, false}), "100% (0.0 dB)");
  EXPECT_EQ(ondix::volumeText({0.5, false}), "50% (-18.1 dB)");
  EXPECT_EQ(ondix::volumeText({0.0, false}), "0% (silent)");
  EXPECT_EQ(ondix::volumeText({1.5, true}), "150% (10.6 dB), muted");
  EXPECT_EQ(ondix::volumeDecibels({0.0, false}), std::nullopt);
}

}  // namespace
