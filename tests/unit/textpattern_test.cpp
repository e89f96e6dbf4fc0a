/*
 * Pins down which regular expressions TextPattern takes, what they match and how refusals read.
 * The constructor compiles the expression and throws ValueError for a bad one; search then looks
 * for a match anywhere in the text, ignoring letter case. Two tables cover matching and refusal,
 * and a last test covers the limits on nesting and length and the behaviour on very long text.
 */
#include "corekit/textpattern.h"

#include <gtest/gtest.h>

#include <string>

#include "corekit/errors.h"

using corekit::TextPattern;

namespace {

// Plain C strings serve here because no row holds a zero byte.
struct SearchCase {
  const char* expression;
  const char* text;
  bool found;
};

// Case folding comes before a bracket is negated: in "^[^a-z]+$" against "HALL" the H counts as h,
// lies in a-z and is refused. "[]" is a valid set that holds nothing, so it finds nothing. The
// last row has nested stars and no b, which takes a naive backtracking matcher exponential time.
TEST(TextPattern, SearchesAnywhereIgnoringLetterCase) {
  const SearchCase cases[] = {
      {"^h", "Hall", true},
      {"^h", "shh", false},
      {"h$", "BATH", true},
      {"h$", "hall", false},
      {"h1", "desk H1 left", true},
      {"", "anything", true},
      {"", "", true},
      {"^$", "", true},
      {"^$", "x", false},
      {"a.c", "xAbCx", true},
      {"a.c", "a\nc", false},
      {"\\.", "a.b", true},
      {"\\.", "ab", false},
      {"[a-c]+x$", "zzBBx", true},
      {"[A-Z]", "h", true},
      {"[a-z]", "H", true},
      {"^[^a-z]+$", "HALL", false},
      {"^[^a-z]+$", "12-3", true},
      {"[-a]", "-", true},
      {"[a-]", "-", true},
      {"[\\]]", "]", true},
      {"[\\d_]$", "x_", true},
      {"[]", "abc", false},
      {"\\d{2,3}", "ab12", true},
      {"^\\d{2,3}$", "1234", false},
      {"^\\d{2,}$", "1234", true},
      {"^a{3}$", "AAA", true},
      {"^a{3}$", "AA", false},
      {"colou?r", "COLOR", true},
      {"^(?:ab)+$", "abAB", true},
      {"^(ab)+$", "aba", false},
      {"^(a|bc|d)e$", "BCE", true},
      {"a|b", "zzb", true},
      {"\\bhall\\b", "big hall", true},
      {"\\bhall\\b", "bighall", false},
      {"\\Bhall", "bighall", true},
      {"\\s", "a b", true},
      {"\\S", "   ", false},
      {"\\W", "abc_1", false},
      {"a+?b", "aab", true},
      {"D\xC3\xA9sk", "D\xC3\x89SK", true},       // Désk / DÉSK: Unicode folding
      {"^.$", "\xC3\xA9", true},                  // one character, two bytes
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\x89", true},  // [à-ÿ] holds the folded É
      {"^x$", "\xFFx", false},                    // an invalid byte is a character
      {"(a*)*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " in " + c.text);
    EXPECT_EQ(TextPattern(c.expression).search(c.text), c.found);
  }
}

// std::string rather than a C string, as the row with 51 brackets is put together at run time.
struct InvalidCase {
  std::string expression;
  std::string reason;
};

// Repetition counts are checked singly and multiplied out: in "(a{1000}){1000}" each count is
// within 1000, but together they ask for 1,000,000 copies. A star after another star or after an
// anchor has nothing to repeat.
TEST(TextPattern, InvalidExpressionsAreNamedWithTheReason) {
  const InvalidCase cases[] = {
      {"(ab", "a group is not closed"},
      {"ab)", "unmatched )"},
      {"*a", "nothing to repeat"},
      {"a**", "nothing to repeat"},
      {"^*", "nothing to repeat"},
      {"[ab", "a bracket expression is not closed"},
      {"[z-a]", "range out of order"},
      {"[a-\\d]", "a range ends in a class such as \\d"},
      {"a{2,1}", "repetition counts out of order"},
      {"a{1001}", "repetition count over 1000"},
      {"a{x}", "invalid repetition count"},
      {"a{2", "invalid repetition count"},
      {"(a)\\1", "back-references are not supported"},
      {"\\q", "unknown escape \\q"},
      {"(?=a)", "only (?: groups are supported"},
      {"a\\", "a backslash ends the expression"},
      {"(a{1000}){1000}", "too large once repetitions are counted out"},
      {std::string(51, '(') + "a" + std::string(51, ')'), "groups are nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    try {
      // Compiling alone must fail; no search is needed to find the error.
      TextPattern pattern(c.expression);
      ADD_FAILURE() << "accepted";
    } catch (const corekit::ValueError& e) {
      // Compares the whole message, so the expression must be quoted in full and the reason must
      // match exactly.
      EXPECT_EQ(std::string(e.what()),
                "Invalid regular expression \"" + c.expression + "\": " + c.reason);
    }
  }
}

TEST(TextPattern, BoundsKeepLongInputsFromExhaustingTheStack) {
  // Nesting up to the bound compiles.
  std::string nested = std::string(TextPattern::kMaxNesting - 1, '(') + "a" +
                       std::string(TextPattern::kMaxNesting - 1, ')');
  // The a stands at the second character, so the deeply nested pattern must also work away from
  // the start.
  EXPECT_TRUE(TextPattern(nested).search("xa"));

  // An expression of the longest length is taken; one character more is refused, named
  // by its beginning only.
  std::string longest(TextPattern::kMaxLength, 'a');
  EXPECT_TRUE(TextPattern(longest).search(longest));
  try {
    TextPattern pattern(longest + "a");
    ADD_FAILURE() << "accepted";
  } catch (const corekit::ValueError& e) {
    // The first 20 characters and "..." stand for the expression, which keeps the message short.
    EXPECT_EQ(std::string(e.what()), "Invalid regular expression \"" + std::string(20, 'a') +
                                         "...\": longer than 1000 characters");
  }

  // A name of 200000 characters against expressions whose backtracking matchers recurse
  // once per character.
  std::string huge(200'000, 'a');
  // The loop can take all 200000 characters before the missing c makes the match fail.
  EXPECT_FALSE(TextPattern("^(a|b)*c$").search(huge));
  EXPECT_TRUE(TextPattern("^(?:a|b)*$").search(huge));
  EXPECT_FALSE(TextPattern("(a*)*b").search(huge));
  // Matches with the last 20 characters taken by a{20} and the optional groups left empty.
  EXPECT_TRUE(TextPattern("(a?){20}a{20}$").search(huge));
}

}  // namespace
