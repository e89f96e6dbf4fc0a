/*
 * Checks how the bytes of a saved pad file become UTF-8 text. A byte order mark decides the
 * encoding and is dropped; without one the bytes are tried as UTF-8, and what happens to other
 * bytes depends on the platform. Failures are ValueErrors that say where the problem is, so the
 * tests compare parts of the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "corekit/controlpad.h"
#include "corekit/errors.h"

using corekit::decodePadFile;
using namespace std::string_literals;

TEST(PadDecode, ReadsTheEncodingsEditorsSave) {
  // The literals with NUL bytes need the s suffix, because a plain C string would end at the first
  // NUL. The mark stands in a literal of its own, since a following "a" would be read as another
  // hex digit of the escape.
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII", "a b\n", "a b\n"},
      {"UTF-8", "Lautsprecher (Ger\xC3\xA4t)\r\n", "Lautsprecher (Ger\xC3\xA4t)\r\n"},
      {"UTF-8 with BOM", "\xEF\xBB\xBFx\xE2\x82\xAC\n", "x\xE2\x82\xAC\n"},
      {"BOM alone", "\xEF\xBB\xBF", ""},
      {"four-byte UTF-8", "\xF0\x9F\x8E\xA7", "\xF0\x9F\x8E\xA7"},
      {"UTF-16 LE",
       "\xFF\xFE"
       "a\0\xE4\0\r\0\n\0"s,
       "a\xC3\xA4\r\n"},
      {"UTF-16 BE",
       "\xFE\xFF"
       "\0a\0\xE4\0\n"s,
       "a\xC3\xA4\n"},
      {"UTF-16 LE surrogate pair",
       "\xFF\xFE"
       "\x3C\xD8\xA7\xDF"s,
       "\xF0\x9F\x8E\xA7"},
      {"UTF-16 BOM alone", "\xFF\xFE", ""},
      {"NUL kept", "a\0b"s, "a\0b"s},
  };
  for (const auto& c : cases) EXPECT_EQ(decodePadFile(c.bytes), c.text) << c.name;
}

TEST(PadDecode, RefusesWhatCannotBeDecoded) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"BOM then Latin-1",
       "\xEF\xBB\xBF"
       "a\n\xE9",
       "is marked as UTF-8 but is not (byte 0xE9 on line 2)"},
      {"UTF-16 odd length",
       "\xFF\xFE"
       "a\0b"s,
       "odd number of bytes"},
      {"UTF-16 lone high surrogate",
       "\xFF\xFE"
       "a\0\n\0\x3C\xD8"s,
       "unpaired surrogate on line 2"},
      {"UTF-16 lone low surrogate",
       "\xFE\xFF"
       "\xDF\xA7"s,
       "unpaired surrogate on line 1"},
  };
  for (const auto& c : cases) {
    try {
      decodePadFile(c.bytes);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const corekit::ValueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

// Bytes that are not UTF-8: on Windows the system's code page reads them; elsewhere the
// save fails with a clear message.
TEST(PadDecode, TextThatIsNotUtf8) {
  // Each entry breaks UTF-8 in a different way, so a decoder that checks just the lead bytes would
  // let some through.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"Latin-1", "a\r\nGer\xE4t\r\n"},      {"overlong", "\xC0\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"}, {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"cut short", "ab\xE2\x82"},           {"stray continuation", "\x80x"},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    // The resulting text depends on the code page, so here it matters only that decoding succeeds.
    EXPECT_NO_THROW(decodePadFile(c.bytes)) << c.name;
#else
    try {
      decodePadFile(c.bytes);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const corekit::ValueError& e) {
      EXPECT_NE(std::string(e.what()).find("not UTF-8 text"), std::string::npos) << e.what();
    }
#endif
  }
#ifdef _WIN32
  // The test runs with a Western code page (Wine's default, and Windows' in the West).
  EXPECT_EQ(decodePadFile("Ger\xE4t"), "Ger\xC3\xA4t");
#else
  try {
    decodePadFile("a\nb\r\nGer\xE4t");
    ADD_FAILURE();
  } catch (const corekit::ValueError& e) {
    EXPECT_STREQ(e.what(),
                 "The saved file is not UTF-8 text (byte 0xE4 on line 3); save it as UTF-8");
  }
#endif
}
