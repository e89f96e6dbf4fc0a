// The release check's page cutting, marker and line rules, argument words and UTF-8 check.
#include "corekit/releasenotes.h"

#include <gtest/gtest.h>

#include "corekit/errors.h"

using corekit::parseRelArgs;
using corekit::releaseNoteLines;
using Lines = std::vector<std::string>;

namespace {

// A page with a title heading and the given revision list after it.
std::string page(const std::string& revisions) {
  // The intro has an <h2> and a paragraph of its own, so a reader that cut at the first </h2>
  // instead of the last would let "not shown" into the result.
  return "<html><head><title>Notes</title></head><body>\r\n<h2>Intro</h2><p>not shown</p>\r\n"
         "<h2>Revisions</h2>\r\n" +
         revisions + "\r\n</body></html>\r\n";
}

}  // namespace

// The limit itself is excluded: from revisions 473, 472, 471 and 470 a limit of 471 gives 473 and
// 472, and 470 gives 471 as well. Reading stops at the first heading that is not above the limit
// or has no number, so in the "Older revisions" case even a later 999 is not reached.
TEST(ReleaseNoteLines, CutsAndFormatsRevisionsAboveTheLimit) {
  // Mixes what real pages mix: line ends of both kinds, an attribute in a heading, a nested list,
  // and a paragraph broken over lines, which comes out as the one line "Fixed the lines."
  const std::string four =
      "<h3>Revision 473, July 2023</h3><p>Faster.</p>\r\n"
      "<ul><li>One</li>\r\n<li>Two<ul><li>Inner</li></ul></li></ul>\r\n"
      "<h3 id=\"r472\">Revision 472, June 2023</h3>\n<p>Fixed\nthe\r\nlines.</p>\n"
      "<h3>Revision 471</h3><p>Current.</p><h3>Revision 470</h3><p>Old.</p>";
  struct Case {
    const char* name;
    std::string page;
    long long limit;
    Lines lines;
  } cases[] = {
      {"two newer revisions, an empty line between",
       page(four),
       471,
       {"***** Revision 473, July 2023", "Faster.", "* One", "* Two", "    - Inner", "",
        "***** Revision 472, June 2023", "Fixed the lines."}},
      {"limit one lower",
       page(four),
       470,
       {"***** Revision 473, July 2023", "Faster.", "* One", "* Two", "    - Inner", "",
        "***** Revision 472, June 2023", "Fixed the lines.", "", "***** Revision 471", "Current."}},
      {"only the newest",
       page(four),
       472,
       {"***** Revision 473, July 2023", "Faster.", "* One", "* Two", "    - Inner"}},
      {"nothing newer", page(four), 473, {}},
      {"a heading without a number ends the list",
       page("<h3>Revision 473</h3><p>New.</p><h3>Older revisions</h3><p>Old.</p>"
            "<h3>Revision 999</h3>"),
       0,
       {"***** Revision 473", "New."}},
      {"markers in any letter case; other tags and attributes removed",
       page("<h3>Revision 481</h3><H3 class=x>Revision 480</H3><P>A <b>bold</b> "
            "<a href=\"x\">link</a></P><UL><LI>Item</LI></UL>"),
       0,
       {"***** Revision 481", "", "***** Revision 480", "A bold link", "* Item"}},
      {"self-closing paragraph and bare text after a list",
       page("<h3>Rev 5</h3><ul><li>a</li></ul>loose text<p/>after"),
       0,
       {"***** Rev 5", "* a", "loose text", "after"}},
      {"text right after a heading joins it: 6more is no number",
       page("<h3>Rev 6</h3>more<h3>Rev 5</h3>x"),
       0,
       {}},
      {"character references stay",
       page("<h3>Rev 5</h3><p>a &amp; b</p>"),
       0,
       {"***** Rev 5", "a &amp; b"}},
      {"text before the first <h3 is dropped",
       page("<p>Preface</p><div>x</div><h3>Rev 9</h3>"),
       0,
       {"***** Rev 9"}},
      {"the last </h2> and the last </body> count",
       "<h2>a</h2><h3>Rev 1</h3><h2>b</h2> <h3>Rev 7</h3><p>x</p></body> "
       "<p>y</p></body>",
       0,
       {"***** Rev 7", "x", "y"}},
      {"no </body> keeps the rest",
       "<h2>x</h2><h3>Rev 7</h3><p>tail</p>",
       0,
       {"***** Rev 7", "tail"}},
      {"three list levels",
       page("<h3>Rev 2</h3><ul><li>a<ul><li>b<ul><li>c</li></ul></li>"
            "</ul></li><li>d</li></ul>"),
       1,
       {"***** Rev 2", "* a", "    - b", "    - c", "* d"}},
      {"an unclosed tag is kept as text",
       page("<h3>Rev 2</h3><p>a < b"),
       1,
       {"***** Rev 2", "a < b"}},
      {"a revision number too large to hold ends the list",
       page("<h3>Rev 99999999999999999999</h3><p>x</p>"),
       0,
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(releaseNoteLines(c.page, c.limit), c.lines) << c.name;
}

// Many "<" that no ">" closes: each once made the reader search the rest of the page, so
// that this page of 8 MB took hours; now it is read in one pass.
TEST(ReleaseNoteLines, UnclosedTagsAreReadInOnePass) {
  // 4 << 20 is 4,194,304 rounds of two characters, 8,388,608 in all.
  std::string unclosed;
  for (int i = 0; i < (4 << 20); ++i) unclosed += "<a";
  const Lines lines = releaseNoteLines(page("<h3>Revision 7</h3><p>" + unclosed), 5);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "***** Revision 7");
  // Equal sizes show two things: not one unclosed "<a" was dropped as a tag, and the line end that
  // page() puts after the revisions was trimmed off.
  EXPECT_EQ(lines[1].size(), unclosed.size());
  EXPECT_EQ(lines[1].compare(0, 6, "<a<a<a"), 0);
}

// A page of an unexpected shape has to raise LookupError, since an empty list already means that
// nothing is newer. A heading of one word or none is such a shape, even after a good revision 9,
// whereas two words without a number merely end the list.
TEST(ReleaseNoteLines, PagesWithoutTheExpectedHeadingsAreLookupFailures) {
  const std::string bad[] = {
      "<html><body><h3>Revision 5</h3></body></html>",     // no </h2>
      "<h3>Revision 5</h3><h2>Revisions</h2><p>none</p>",  // no <h3 after the last </h2>
      page("<h3>Revisions</h3><p>one word</p>"),           // heading of a single word
      page("<h3>Revision 9</h3><p>x</p><h3> </h3>"),       // empty heading
      "<H2>Revisions</H2><h3>Revision 5</h3>",             // </h2> is matched as written
      page("<H3>Revision 5</H3>"),                         // and so is the first <h3
  };
  for (const auto& p : bad) EXPECT_THROW(releaseNoteLines(p, 0), corekit::LookupError) << p;
}

// Words are taken from left to right: a plain number replaces the limit, "-N" lowers it by N and
// "-b" picks the beta page. So "465 -b -2" gives 465 - 2 = 463, and "-2 -3" gives 471 - 2 - 3 =
// 466. Words of any other form, such as "4a" or a lone "-", change nothing.
TEST(ParseRelArgs, WordsSetPageAndLimit) {
  using corekit::NotesPage;
  struct Case {
    const char* args;
    NotesPage page;
    long long limit;
  } cases[] = {
      {"", NotesPage::Release, 471},      {"-b", NotesPage::Beta, 471},
      {"-1", NotesPage::Release, 470},    {"465", NotesPage::Release, 465},
      {"-b 465", NotesPage::Beta, 465},   {"465 -b -2", NotesPage::Beta, 463},
      {"-2 -3", NotesPage::Release, 466}, {"x -x 4a -", NotesPage::Release, 471},
      {"'-b'", NotesPage::Beta, 471},     {"0", NotesPage::Release, 0},
  };
  for (const auto& c : cases) {
    // 471 is the limit that holds when the words name none.
    corekit::RelRequest r = parseRelArgs(c.args, 471);
    EXPECT_EQ(r.page, c.page) << c.args;
    EXPECT_EQ(r.limit, c.limit) << c.args;
  }
}

TEST(ParseRelArgs, RefusesEmptyWordsHugeNumbersAndUnclosedQuotes) {
  // A number too large to hold is an error here, while in a page heading it just ends the list.
  // "-b ''" shows that one bad word spoils the whole request, whatever came before it.
  for (const char* bad : {"\"\"", "-b ''", "99999999999999999999", "-99999999999999999999", "'x"})
    EXPECT_THROW(parseRelArgs(bad, 471), corekit::ValueError) << bad;
}

TEST(IsUtf8, AcceptsWellFormedTextOnly) {
  EXPECT_TRUE(corekit::isUtf8(""));
  EXPECT_TRUE(corekit::isUtf8("plain <p>é € 𝄞</p>"));
  // In order: a byte that UTF-8 does not use, a character cut short, "/" written too long in two
  // and in three bytes, the surrogate U+D800, U+110000 just above the last code point, a
  // continuation byte on its own, and a three-byte character without its last byte.
  for (const char* bad : {"\xff", "a\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                          "\xf4\x90\x80\x80", "\x80", "\xe2\x82"})
    EXPECT_FALSE(corekit::isUtf8(bad)) << bad;
}
