// Unicode simple case folding of UTF-8 text.
#include "corekit/casefold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Simple folding maps one code point to one code point, so capital sharp s gives ß and not ss. The
// length in bytes can still change, as the Kelvin sign goes from three bytes to one. Bytes that
// are not valid UTF-8 are copied as they are, and folding goes on after them: in A FF B C3 both
// letters fold. C1 81 would decode to A if overlong forms were accepted, and would then come out
// as a.
TEST(Casefold, FoldsTextByUnicodeSimpleCaseFolding) {
  struct Case {
    const char* name;
    std::string text;
    std::string folded;
  } cases[] = {
      {"ASCII", "Hello, World 42!", "hello, world 42!"},
      {"Latin-1", "D\xC3\xA9sk D\xC3\x89SK", "d\xC3\xA9sk d\xC3\xA9sk"},  // Désk DÉSK
      {"umlaut", "\xC3\x84rger.wav", "\xC3\xA4rger.wav"},                 // Ärger.wav
      {"Latin Extended-A pairs", "\xC4\x80\xC4\x81\xC5\xBD", "\xC4\x81\xC4\x81\xC5\xBE"},
      {"Greek, final sigma", "\xCE\xA3\xCE\x9F\xCF\x86\xCF\x82",             // ΣΟφς
       "\xCF\x83\xCE\xBF\xCF\x86\xCF\x83"},                                  // σοφσ
      {"Cyrillic", "\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},  // ПРИ -> при
      {"Kelvin sign to k", "\xE2\x84\xAA", "k"},
      {"long s to s", "\xC5\xBF", "s"},
      {"capital sharp s to sharp s", "\xE1\xBA\x9E", "\xC3\x9F"},
      {"titlecase digraph", "\xC7\x85", "\xC7\x86"},  // ǅ -> ǆ
      {"Cherokee small letter folds to capital", "\xEA\xAD\xB0", "\xE1\x8E\xA0"},
      {"outside the BMP (Deseret)", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
      {"no simple folding: dotted capital I", "\xC4\xB0", "\xC4\xB0"},
      {"no folding: dotless i, CJK", "\xC4\xB1\xE6\x97\xA5", "\xC4\xB1\xE6\x97\xA5"},
      {"invalid bytes stay",
       "A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
      {"overlong form stays as bytes", "\xC1\x81", "\xC1\x81"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(corekit::casefold(c.text), c.folded) << c.name;
}

// A code point without a folding comes back unchanged, up to U+10FFFF, the highest there is.
TEST(Casefold, FoldsSingleCodePoints) {
  EXPECT_EQ(corekit::casefold(U'A'), U'a');
  EXPECT_EQ(corekit::casefold(U'a'), U'a');
  EXPECT_EQ(corekit::casefold(U'\u00C9'), U'\u00E9');
  EXPECT_EQ(corekit::casefold(U'\u0101'), U'\u0101');          // a lower-case letter of a pair
  EXPECT_EQ(corekit::casefold(U'\u00B5'), U'\u03BC');          // micro sign -> Greek mu
  EXPECT_EQ(corekit::casefold(U'\U0001E900'), U'\U0001E922');  // Adlam
  EXPECT_EQ(corekit::casefold(U'\U0010FFFF'), U'\U0010FFFF');
}

// Folding removes case but not accents, so é equals É while e does not. An empty search text is
// found in a text that lacks nothing.
TEST(Casefold, ComparesIgnoringCase) {
  EXPECT_TRUE(corekit::equalsIgnoringCase("D\xC3\xA9sk", "D\xC3\x89SK"));
  EXPECT_FALSE(corekit::equalsIgnoringCase("Desk", "D\xC3\xA9sk"));
  EXPECT_TRUE(corekit::containsIgnoringCase("Running SoX in to \xC3\x84rger.wav", "\xC3\xA4RGER"));
  EXPECT_TRUE(corekit::containsIgnoringCase("anything", ""));
  EXPECT_FALSE(corekit::containsIgnoringCase("\xC3\x84rger", "arger"));
}

}  // namespace
