/*
 * Pins down the exact text a user sees: how msg joins its items, how format wraps them, how
 * lineList lays out a list and how err and errTrace word a failure. A ScriptedTerminal takes the
 * place of the current terminal while it is in scope, answers reads from its script and collects
 * output, so msg and input run without a real console. The pure text functions are checked by
 * their return values instead. The current terminal and the last recorded failure are shared
 * state, so tests that depend on them set or clear them first.
 */
#include "corekit/message.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corekit/errors.h"
#include "corekit/select.h"
#include "corekit/terminal.h"
#include "fakes.h"

using corekit::format;
using corekit::Indents;
using corekit::msg;
using fakes::ScriptedTerminal;

namespace {

// std::getline swallows the final line end, so "a" and "a\n" both give one line and an empty text
// gives none. Tests that care about the last line end must compare the whole output instead.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

}  // namespace

// Items without a value (std::nullopt, an empty optional, a null C string) vanish together with
// their separating blank, so "a", nullopt, 5, "b" gives "a 5 b" with single blanks. When no item
// is left, nothing is written, not even a line end.
TEST(Msg, JoinsPresentItemsWithBlanks) {
  const std::optional<std::string> none;
  const char* null = nullptr;
  {
    ScriptedTerminal term;
    msg("a", std::nullopt, 5, "b");
    EXPECT_EQ(term.output(), "a 5 b\n");
  }
  {
    ScriptedTerminal term;
    msg(std::string("x"), std::optional<std::string>("y"), none, null, 2.5, true);
    EXPECT_EQ(term.output(), "x y 2.5 True\n");
  }
  {
    ScriptedTerminal term;
    msg();
    msg(std::nullopt, none, null);
    EXPECT_EQ(term.output(), "");
  }
  {
    ScriptedTerminal term;
    msg("");  // an empty text is an item: an empty line
    EXPECT_EQ(term.output(), "\n");
  }
}

// At width 10, "aaaa bbbb" takes 9 columns and a third word would need 14. An absent second indent
// becomes the first indent plus three blanks, so "> " continues as ">    bbbb". With "-" as second
// indent, "-cccc dddd" is exactly 10 columns and still fits. Two empty indents given to msg keep
// the three-blank continuation, while format takes the same pair as no indent at all (see
// CutsLongWords).
TEST(Msg, WrapsToTheTerminalWidthWithGivenIndents) {
  const std::string words = "aaaa bbbb cccc dddd eeee";
  struct Case {
    Indents indents;
    std::string expected;
  } cases[] = {
      {{}, "aaaa bbbb\n   cccc\n   dddd\n   eeee\n"},
      {{std::string(""), std::string("  ")}, "aaaa bbbb\n  cccc\n  dddd\n  eeee\n"},
      {{std::string(""), std::string("")}, "aaaa bbbb\n   cccc\n   dddd\n   eeee\n"},
      {{std::string("> "), std::nullopt}, "> aaaa\n>    bbbb\n>    cccc\n>    dddd\n>    eeee\n"},
      {{std::nullopt, std::string("-")}, "aaaa bbbb\n-cccc dddd\n-eeee\n"},
  };
  for (const auto& c : cases) {
    ScriptedTerminal term({}, 10);
    msg(c.indents, words);
    EXPECT_EQ(term.output(), c.expected)
        << c.indents.indent1.value_or("<none>") << "|" << c.indents.indent2.value_or("<none>");
  }
}

TEST(Format, WrapsLongLinesWithinTheWidth) {
  std::string line;
  while (line.size() < 100) line += "word" + std::to_string(line.size() % 7) + " ";
  // The last blank has to go, because the words put together again below are joined by single
  // blanks and would never end in one.
  line.pop_back();
  // Leading blanks of the text count towards the continuation indent: without them it is 3 blanks,
  // with two of them 5.
  for (const std::string lead : {"", "  "}) {
    std::string text = format(lead + line, {}, 40);
    std::vector<std::string> lines = splitLines(text);
    ASSERT_GT(lines.size(), 2u) << text;
    EXPECT_EQ(lines[0].substr(0, lead.size() + 1), lead + "w") << text;
    const std::string hanging(3 + lead.size(), ' ');
    std::string words = lines[0].substr(lead.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 40u) << text;
      if (i == 0) continue;
      // Looking one character past the indent proves that it is exactly this wide; a blank left
      // over from the break would stand where the "w" is expected.
      EXPECT_EQ(lines[i].substr(0, hanging.size() + 1), hanging + "w") << text;
      words += " " + lines[i].substr(hanging.size());
    }
    EXPECT_EQ(words, line);  // nothing lost, nothing added
  }
}

// Continuation lines start with three blanks, which count towards the width: at width 10 a cut
// word gets 10 letters on the first line and 7 on those after it. A width of 0 stands for 79, so
// 75 letters, a blank and 5 more (81) must wrap. In "\tab cd" the tab fills 8 columns on the first
// line but counts as one character for the continuation, which gives 1 + 3 = 4 blanks. At width 2
// the indent alone is too wide, yet one character is still placed.
TEST(Format, FollowsTheWrappingRules) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::string expected;
  } cases[] = {
      {"short line unchanged", "hello world", 79, "hello world"},
      {"width 0 means 79", std::string(75, 'x') + " yyyyy", 0, std::string(75, 'x') + "\n   yyyyy"},
      {"blanks inside a line kept", "a   b", 79, "a   b"},
      {"trailing blanks dropped", "abc   ", 79, "abc"},
      {"leading blanks of continuation dropped", "aaaa   bb", 6, "aaaa\n   bb"},
      {"tabs to 8-column stops", "a\tb\tc", 79, "a       b       c"},
      {"tab after 8 characters", "abcdefgh\tx", 79, "abcdefgh        x"},
      {"leading tab", "\tx", 79, "        x"},
      {"other whitespace becomes blanks", "a\vb\fc\rd", 79, "a b c d"},
      {"break after hyphen in hyphenated word", "aaa well-known", 12, "aaa well-\n   known"},
      {"no break in digits with hyphen", "aaaaa 12-34567", 11, "aaaaa\n   12-34567"},
      {"no break after single letter", "aaaaa b-cdefgh", 11, "aaaaa\n   b-cdefgh"},
      {"long word cut to the room", "abcdefghijklmnopqrstuvwxyz", 10,
       "abcdefghij\n   klmnopq\n   rstuvwx\n   yz"},
      {"long word fills the line", "ab cdefghijklmnop", 10, "ab cdefghi\n   jklmnop"},
      {"line breaks kept, empty lines stay empty", "a\n\nb\n", 79, "a\n\nb\n"},
      {"whitespace-only line becomes empty", "   \n\t\nx", 79, "\n\nx"},
      {"each line wrapped by itself", "aaaa bbbb\ncc dd", 7, "aaaa\n   bbbb\ncc dd"},
      {"leading whitespace counted for continuation", "\tab cd", 10, "        ab\n    cd"},
      {"code points, not bytes", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xB6\xC3\xB6\xC3\xB6", 8,
       "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xB6\xC3\xB6\xC3\xB6"},
      {"invalid UTF-8 passes unchanged", "a\xFF\xC3 b", 79, "a\xFF\xC3 b"},
      {"tiny width", "abc", 2, "ab\n   c"},
  };
  for (const auto& c : cases) EXPECT_EQ(format(c.text, {}, c.width), c.expected) << c.name;
}

// Words longer than a line are cut into pieces that fill each line's room.
TEST(Format, CutsLongWords) {
  // Ten code points in twenty bytes, so a cut that counted bytes would come after the fifth
  // letter.
  const std::string a10 =
      "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4";
  auto repeated = [](const std::string& piece, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  // A word that the next line can hold moves there whole; a longer one starts in the room left on
  // the current line. So "ab" is followed by 7 letters of a 12-letter word at width 10. With
  // indents ">> " and ".." at width 8, the first line has room for 5 letters and the later ones
  // for 6.
  struct Case {
    const char* name;
    std::string text;
    corekit::Indents indents;
    int width;
    std::string expected;
  } cases[] = {
      {"word exactly the width stays whole", "abcdefghij", {}, 10, "abcdefghij"},
      {"word one longer than the width", "abcdefghijk", {}, 10, "abcdefghij\n   k"},
      {"word after a word starts on the next line when it fits there",
       "ab abcdefghi",
       {std::string(""), std::string("")},
       10,
       "ab\nabcdefghi"},
      {"word too long for any line fills the rest of the first",
       "ab abcdefghijkl",
       {},
       10,
       "ab abcdefg\n   hijkl"},
      {"words after a cut word follow on its last line",
       "abcdefghijklmnopq rs tu",
       {},
       10,
       "abcdefghij\n   klmnopq\n   rs tu"},
      {"cut by code points, not bytes",
       a10 + a10 + "\xC3\xA4",
       {},
       10,
       a10 + "\n   " + repeated("\xC3\xA4", 7) + "\n   " + repeated("\xC3\xA4", 4)},
      {"given indents",
       "abcdefghijklmnop",
       {std::string(">> "), std::string("..")},
       8,
       ">> abcde\n..fghijk\n..lmnop"},
      {"run of blanks longer than a line is dropped at the break",
       "a" + std::string(30, ' ') + "b",
       {},
       10,
       "a\n   b"},
      {"hyphenated pieces longer than a line",
       "abcdefghijkl-mnopqrstuvwx",
       {},
       10,
       "abcdefghij\n   kl-mnop\n   qrstuvw\n   x"},
      {"a long word in a longer text",
       "see " + repeated("0123456789", 5) + " end",
       {},
       20,
       "see 0123456789012345\n   67890123456789012\n   34567890123456789\n   end"},
  };
  for (const auto& c : cases) EXPECT_EQ(format(c.text, c.indents, c.width), c.expected) << c.name;

  // A word of a million code points: every piece fills its line, nothing is lost.
  const std::string word = repeated("0123456789", 100000);
  std::vector<std::string> lines = splitLines(format(word, {}, 79));
  // The first line holds 79 digits and the others 76 after their indent; adding 75 before dividing
  // rounds up. For 1000000 digits that leaves 999921, which need 13157 more lines, 13158 in all.
  ASSERT_EQ(lines.size(), 1 + (word.size() - 79 + 75) / 76);
  std::string joined = lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].substr(0, 3), "   ");
    // The last line is exempt because it holds just the remainder, here 65 digits.
    if (i + 1 < lines.size()) ASSERT_EQ(lines[i].size(), 79u);
    joined += lines[i].substr(3);
  }
  EXPECT_EQ(joined, word);
}

// Both indents leave no room or nearly none at width 4. Each line still takes at least one
// character, even if it then exceeds the width; otherwise the wrapping would never end.
TEST(Format, IndentWiderThanTheWidthStillMakesProgress) {
  EXPECT_EQ(format("ab cd", {std::string("12345"), std::string("123")}, 4),
            "12345a\n123b\n123c\n123d");
}

TEST(SafePrint, MessagesFromSeveralThreadsDoNotMix) {
  // At width 200 no message wraps (the longest is under 80 characters), so one message is one line
  // and the count below holds. The workers write to the terminal installed here by the main
  // thread, so the current terminal is not a per-thread setting.
  ScriptedTerminal term({}, 200);
  const int kThreads = 4;
  const int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) msg("thread", t, "line", i, std::string(60, 'a' + t));
    });
  }
  // The workers must have finished before the output is read, and before term goes out of scope.
  for (auto& th : threads) th.join();
  std::vector<std::string> lines = splitLines(term.output());
  // The count and the set check work together: 800 lines that form a set of 800 different texts
  // mean that each message arrived whole and exactly once. The order between threads is left open.
  ASSERT_EQ(lines.size(), size_t{kThreads * kLines});
  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLines; ++i) {
      expected.insert("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                      std::string(60, 'a' + t));
    }
  }
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
}

// Empty entries are dropped before counting, so a list of two empty texts reports 0, and a count
// of 0 has no colon-ended heading or lines. Entries that differ in case alone remain separate. The
// non-ASCII case needs real folding: by plain code points the capital Ö would come before ä.
TEST(LineList, NamesCountsAndSortsIgnoringCase) {
  using V = std::vector<std::string>;
  struct Case {
    V entries;
    std::string expected;
  } cases[] = {
      {{"b", "A"}, "Loaded repeaters (2):\n    A\n    b"},
      {{}, "Loaded repeaters: 0"},
      {{"", ""}, "Loaded repeaters: 0"},
      {{"b", "", "a"}, "Loaded repeaters (2):\n    a\n    b"},
      {{"b", "B", "a", "A"}, "Loaded repeaters (4):\n    a\n    A\n    b\n    B"},
      // Letters outside ASCII fold too: "Öl" sorts as "öl", after "ähre".
      {{"\xC3\x96l", "\xC3\xA4hre", "Zebra"},
       "Loaded repeaters (3):\n    Zebra\n    \xC3\xA4hre\n    \xC3\x96l"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(corekit::lineList("Loaded repeaters", c.entries), c.expected) << c.expected;
  }
}

TEST(LineList, TurnsEntriesIntoTextWithTheGivenFunction) {
  std::vector<int> entries{3, 0, 12};
  // An empty result drops the entry, so 0 is not counted. Sorting works on the resulting text and
  // not on the numbers, which puts n12 before n3.
  auto text = [](int n) { return n ? "n" + std::to_string(n) : std::string(); };
  EXPECT_EQ(corekit::lineList("Numbers", entries, text), "Numbers (2):\n    n12\n    n3");
}

// The list goes through the wrapping of msg as one item, so its line breaks and four-blank indents
// have to survive there.
TEST(LineList, KeepsItsLayoutThroughMsg) {
  ScriptedTerminal term;
  msg(corekit::lineList("Saved", std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(term.output(), "Saved (2):\n    one\n    two\n");
}

// Each kind has its own prefix, but a CommandError shows its bare text. Standard exceptions are
// sorted into the same kinds: std::invalid_argument reads like a ValueError. For std::bad_alloc
// the text of what() is left out, as it differs between standard libraries. A thrown value that is
// no exception and a null pointer both end in the same fallback text.
TEST(ErrLine, ShowsKindNameExceptForCommandErrors) {
  struct Case {
    std::exception_ptr failure;
    std::string expected;
  } cases[] = {
      {std::make_exception_ptr(corekit::CommandError("No matches found")), "No matches found"},
      {std::make_exception_ptr(corekit::SyntaxError("Too many levels of alias expansion")),
       "Syntax error: Too many levels of alias expansion"},
      {std::make_exception_ptr(corekit::ValueError("bad")), "Invalid value: bad"},
      {std::make_exception_ptr(corekit::LookupError("gone")), "Not found: gone"},
      {std::make_exception_ptr(corekit::IOError("disk")), "I/O error: disk"},
      {std::make_exception_ptr(corekit::UnsupportedError("no")), "Not supported: no"},
      {std::make_exception_ptr(corekit::KeyboardInterrupt()), "Keyboard interrupt"},
      {std::make_exception_ptr(corekit::IndexError("7 is not a valid index")),
       "Out of range: 7 is not a valid index"},
      {std::make_exception_ptr(std::runtime_error("odd")), "Error: odd"},
      {std::make_exception_ptr(std::invalid_argument("stoi")), "Invalid value: stoi"},
      {std::make_exception_ptr(std::bad_alloc()), "Out of memory"},
      {std::make_exception_ptr(42), "Error: Unknown failure"},
      {nullptr, "Error: Unknown failure"},
  };
  for (const auto& c : cases) EXPECT_EQ(corekit::err(c.failure), c.expected);
}

TEST(ErrTrace, ReportsNothingBeforeTheFirstFailure) {
  // The record outlives the test that caused it, so it is cleared first to make the result
  // independent of test order.
  corekit::forgetLastFailure();
  EXPECT_EQ(corekit::errTrace(), "No error has been recorded yet.");
  EXPECT_FALSE(corekit::lastFailure());
}

TEST(ErrTrace, ListsTheLoopThenTheRaisePoint) {
  corekit::forgetLastFailure();
  // This must stay directly above the line that creates the ValueError, since the error remembers
  // the place where it was constructed; a line put between them breaks the expected number.
  const int raisedAt = __LINE__ + 1;
  auto failure = std::make_exception_ptr(corekit::ValueError("bad answer"));
  corekit::err(failure, "/home/u/src/corekit/mycmd.cpp", 120);
  EXPECT_EQ(corekit::errTrace(), "mycmd.cpp 120, message_test.cpp " + std::to_string(raisedAt));

  auto record = corekit::lastFailure();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->kindName, "Invalid value");
  EXPECT_EQ(record->text, "bad answer");
  // Equal exception pointers refer to the same exception object, so the record keeps the failure
  // itself and not just its text.
  EXPECT_EQ(record->failure, failure);

  // A later failure replaces the record; folders in Windows form are dropped too.
  corekit::err(std::make_exception_ptr(std::runtime_error("x")), "C:\\src\\loop.cpp", 7);
  // A std::runtime_error carries no raise point, so the trace consists of the place passed to err
  // alone.
  EXPECT_EQ(corekit::errTrace(), "loop.cpp 7");
}

// The "\r" of a Windows line end is removed, and a last line without a line end is still delivered
// before std::nullopt reports the end of input. The prompt is written before reading, so it
// appears for the failed read too, which is the last "> ".
TEST(StreamTerminal, ReadsLinesAfterThePromptUntilEndOfInput) {
  std::istringstream in("one\r\ntwo\nthree");
  std::ostringstream out, errs;
  corekit::StreamTerminal term(in, out, errs);
  EXPECT_EQ(term.readLine("> "), "one");
  EXPECT_EQ(term.readLine(""), "two");
  EXPECT_EQ(term.readLine("? "), "three");
  EXPECT_EQ(term.readLine("> "), std::nullopt);
  EXPECT_EQ(out.str(), "> ? > ");
}

// Terminals nest like a stack: the inner one answers "b" without using up the script of the outer
// one, which still has its "a" afterwards. They must end in reverse order of creation, which the
// block scopes ensure.
TEST(ScopedTerminal, RestoresThePreviousTerminal) {
  corekit::Terminal* before = &corekit::terminal();
  {
    ScriptedTerminal outer({"a"});
    {
      ScriptedTerminal inner({"b"});
      EXPECT_EQ(&corekit::terminal(), &inner.terminal());
      EXPECT_EQ(corekit::input(), "b");
    }
    EXPECT_EQ(&corekit::terminal(), &outer.terminal());
    EXPECT_EQ(corekit::input(), "a");
  }
  EXPECT_EQ(&corekit::terminal(), before);
}
