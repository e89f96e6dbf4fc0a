/*
 * Checks the translation between short device names and full ones in both directions, using tables
 * of strings. Forward, a letter and digits become a full name whose form depends on the cable
 * naming; in reverse, a full name shrinks to a letter and its digits, whatever the naming. Text
 * that fits no pattern comes back unchanged either way, so an ordinary device name passes through.
 */
#include "repeaters/devicenames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corekit/errors.h"
#include "vac/vacrepeater.h"

using ondix::CableNaming;
using ondix::Direction;
using ondix::translateSpecialDeviceNames;

TEST(TranslateSpecialDeviceNames, Forward) {
  struct Case {
    const char* spec;
    std::optional<std::string> rtype;
    const char* full;
  } cases[] = {
      {"l1", std::nullopt, "Line 1 (Virtual Audio Cable)"},
      {"L12", std::nullopt, "Line 12 (Virtual Audio Cable)"},
      {"l012", std::nullopt, "Line 12 (Virtual Audio Cable)"},
      {"l0", std::nullopt, "Line 0 (Virtual Audio Cable)"},
      {"l000", std::nullopt, "Line 0 (Virtual Audio Cable)"},
      {"m3", std::nullopt, "Mic 3 (Virtual Audio Cable)"},
      {"S3", std::nullopt, "S/PDIF 3 (Virtual Audio Cable)"},
      {"l123456789012345678901234567890", std::nullopt,
       "Line 123456789012345678901234567890 (Virtual Audio Cable)"},
      {"v2", std::nullopt, "v2"},
      {"v2", "MME", "v2"},
      {"v2", "KS", "Virtual Cable 2"},
      {"m2", "KS", "Virtual Cable 2"},
      {"L007", "KS", "Virtual Cable 7"},
      {"s4", "KS", "Virtual Cable 4"},
      {"l1", "ks", "Line 1 (Virtual Audio Cable)"},  // the type must match exactly
      {"l1", "MME", "Line 1 (Virtual Audio Cable)"},
      {"mapper", std::nullopt, "Microsoft Sound Mapper"},
      {"MAPPER", "KS", "Microsoft Sound Mapper"},
      {"l", std::nullopt, "l"},
      {"lx1", std::nullopt, "lx1"},
      {"l1x", std::nullopt, "l1x"},
      {"l-1", std::nullopt, "l-1"},
      {"x1", "KS", "x1"},
      {"", std::nullopt, ""},
      {"mappers", std::nullopt, "mappers"},
      {"Speakers (Example Card)", std::nullopt, "Speakers (Example Card)"},
  };
  for (const auto& c : cases) {
    // A row without a type uses Lines directly; the others also pin what cableNamingOf makes of
    // the type word.
    CableNaming naming = c.rtype ? ondix::cableNamingOf(*c.rtype) : CableNaming::Lines;
    EXPECT_EQ(translateSpecialDeviceNames(c.spec, Direction::Forward, naming), c.full)
        << c.spec << " " << c.rtype.value_or("(none)");
  }
  // Leaving out direction and naming must mean Forward with Lines, which the round trips below
  // rely on.
  EXPECT_EQ(translateSpecialDeviceNames("l5"), "Line 5 (Virtual Audio Cable)");
}

// Reverse matching is case-sensitive and covers the whole string: a lower-case "line" or a
// trailing x leaves the name as it was, and at least one digit is required.
TEST(TranslateSpecialDeviceNames, Reverse) {
  struct Case {
    const char* full;
    const char* shortName;
  } cases[] = {
      {"Microsoft Sound Mapper", "mapper"},
      {"microsoft sound mapper", "microsoft sound mapper"},
      {"Virtual Cable 3", "v3"},
      {"Virtual Cable 03", "v03"},  // digits are copied as they stand
      {"Virtual Cable ", "Virtual Cable "},
      {"Virtual Cable 3 ", "Virtual Cable 3 "},
      {"Line 12 (Virtual Audio Cable)", "l12"},
      {"Mic 1 (Virtual Audio Cable)", "m1"},
      {"S/PDIF 2 (Virtual Audio Cable)", "s2"},
      {"Line 12 (Virtual Audio Cable) x", "Line 12 (Virtual Audio Cable) x"},
      {"Line  (Virtual Audio Cable)", "Line  (Virtual Audio Cable)"},
      {"Line x (Virtual Audio Cable)", "Line x (Virtual Audio Cable)"},
      {"line 1 (Virtual Audio Cable)", "line 1 (Virtual Audio Cable)"},
      {"Speakers (Example Card)", "Speakers (Example Card)"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(translateSpecialDeviceNames(c.full, Direction::Reverse), c.shortName) << c.full;
  // The naming plays no part backwards.
  EXPECT_EQ(translateSpecialDeviceNames("Line 2 (Virtual Audio Cable)", Direction::Reverse,
                                        CableNaming::VirtualCables),
            "l2");
}

TEST(TranslateSpecialDeviceNames, ShortenedNamesTranslateBack) {
  for (const char* full : {"Line 4 (Virtual Audio Cable)", "Mic 10 (Virtual Audio Cable)",
                           "S/PDIF 1 (Virtual Audio Cable)", "Microsoft Sound Mapper"})
    EXPECT_EQ(translateSpecialDeviceNames(translateSpecialDeviceNames(full, Direction::Reverse)),
              full);
  std::string ks = "Virtual Cable 6";
  // The intermediate v6 expands only under VirtualCables; with the default naming it would stay
  // v6, as the v2 rows of the forward table show.
  EXPECT_EQ(translateSpecialDeviceNames(translateSpecialDeviceNames(ks, Direction::Reverse),
                                        Direction::Forward, CableNaming::VirtualCables),
            ks);
  // Four letters lead to one name, so the letter is lost: l6 becomes Virtual Cable 6, which
  // reverses to v6.
  for (const char* s : {"l6", "m6", "s6", "v6"})
    EXPECT_EQ(translateSpecialDeviceNames(s, Direction::Forward, CableNaming::VirtualCables), ks);
}
