#include "repeaters/audiodevices.h"

#include <gtest/gtest.h>

// What sox -V6 prints when asked for a Core Audio device that does not exist: it reports
// each device it looks at, then fails to open the named one.
constexpr const char* kSoxQueryOutput =
    "sox:      SoX v14.4.2\r\n"
    "sox INFO nulfile: sample rate not specified; using 48000\r\n"
    "sox DBUG coreaudio: Looking for device __junk_invalid_name\n"
    "sox INFO coreaudio: Found Audio Device \"Built-in Microphone\"\n"
    "sox INFO coreaudio: Found Audio Device \"Line 1 (Virtual Audio Cable)\"\r\n"
    "sox INFO coreaudio: Found Audio Device \"Say \"hi\" Mic\"\n"
    "sox INFO coreaudio: Found Audio Device \"  padded  \"\n"
    "sox INFO coreaudio: Found Audio Device \"Built-in Microphone\"\n"
    "sox INFO coreaudio: Found Audio Device \"unterminated\n"
    "sox FAIL formats: can't open input file `__junk_invalid_name': "
    "Found Audio Device \"\n";

TEST(SoxDeviceQuery, PicksReportedDeviceNamesInOrder) {
  EXPECT_EQ(ondix::parseSoxDeviceNames(kSoxQueryOutput),
            (std::vector<std::string>{"Built-in Microphone", "Line 1 (Virtual Audio Cable)",
                                      "Say \"hi\" Mic", "  padded  ", "Built-in Microphone"}));
}

TEST(SoxDeviceQuery, NothingReported) {
  EXPECT_TRUE(ondix::parseSoxDeviceNames("").empty());
  EXPECT_TRUE(ondix::parseSoxDeviceNames("sox FAIL sox: Sorry, there is no default audio "
                                         "device configured\n")
                  .empty());
}
