#include "platform/utf16.h"

#include <gtest/gtest.h>

using platform::utf16ToUtf8;
using platform::utf8ToUtf16;

TEST(Utf16, RoundTripsEveryPlane) {
  const char* texts[] = {
      "",
      "plain ASCII",
      "Lautsprecher (Realtek® Audio)",  // two-byte
      "Línea 1 – 麦克风",               // three-byte
      "emoji 🎧 and 𝄞",                  // four-byte, surrogate pairs in UTF-16
      "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",  // edges
  };
  for (const char* t : texts) EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(t)), t) << t;
  EXPECT_EQ(utf8ToUtf16("é🎧"), (std::u16string{0x00E9, 0xD83C, 0xDFA7}));
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"a\xff"
       "b",
       u"a\uFFFDb"},          // byte that starts nothing
      {"a\xc3", u"a\uFFFD"},  // cut short at the end
      {"\xe2\x82"
       "x",
       u"\uFFFD\uFFFDx"},                                 // cut short before ASCII
      {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // overlong encoding
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;

  // Lone surrogates, as Windows file names may hold them.
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}
