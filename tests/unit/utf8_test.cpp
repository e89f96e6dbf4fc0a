/*
 * Checks that decoding UTF-8 loses nothing: valid sequences become code points that appendUtf8
 * turns back into the same bytes, and a byte outside them becomes kRawByteBase plus its value.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

using platform::decodeUtf8Lossless;
using platform::kRawByteBase;

TEST(Utf8, ValidSequencesDecodeAndEncodeBack) {
  // Sequences of one, two, three and four bytes: 10 bytes give 4 code points.
  const std::string text = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5";  // a é 日 🎵
  EXPECT_EQ(decodeUtf8Lossless(text), (std::u32string{U'a', U'é', U'日', U'🎵'}));
  std::string back;
  for (char32_t c : decodeUtf8Lossless(text)) platform::appendUtf8(c, back);
  EXPECT_EQ(back, text);
}

TEST(Utf8, EveryByteOutsideAValidSequenceStandsForItself) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"stray continuation", "\x80"}, {"overlong slash", "\xC0\xAF"},
      {"surrogate", "\xED\xA0\x80"},  {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"cut at the end", "\xE6\x97"}, {"lead byte 0xFF", "\xFF"},
  };
  for (const Case& c : cases) {
    std::u32string decoded = decodeUtf8Lossless(c.bytes);
    ASSERT_EQ(decoded.size(), c.bytes.size()) << c.name;
    // "\xE6\x97" gives kRawByteBase + 0xE6, then + 0x97; the cast keeps a signed char from turning
    // negative.
    for (size_t i = 0; i < decoded.size(); ++i)
      EXPECT_EQ(decoded[i], kRawByteBase + static_cast<unsigned char>(c.bytes[i])) << c.name;
    char32_t cp = 0;
    // Length 0 means that no valid sequence starts here.
    EXPECT_EQ(platform::utf8SequenceAt(c.bytes, 0, cp), 0u) << c.name;
  }
}
