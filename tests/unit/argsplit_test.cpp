/*
 * Checks how a line of text is cut into words and how words are quoted so that they survive that
 * cut. The splitting is first held against fixed word lists and refusals. After that splitArgs
 * serves as the inverse of the quoting functions, whose results must split back into the words
 * they came from. The exact quoted text is fixed as well for shellJoin, which wraps in single
 * quotes, and for quoteWord, which wraps in double quotes.
 */
#include "corekit/argsplit.h"

#include <gtest/gtest.h>

#include "corekit/errors.h"

using corekit::quoteWord;
using corekit::shellJoin;
using corekit::splitArgs;
using Words = std::vector<std::string>;

// Outside quotes a backslash is dropped and the next character kept, while between double quotes
// \x keeps it. Touching pieces join into one word, and '' is an empty word where blank text gives
// none.
TEST(SplitArgs, FollowsShellRules) {
  struct Case {
    const char* text;
    Words words;
  } cases[] = {
      {"", {}},
      {"  a  b\tc\n", {"a", "b", "c"}},
      {"'a b' c", {"a b", "c"}},
      {R"("a \"b\" \x")", {R"(a "b" \x)"}},
      {R"(a\b)", {"ab"}},
      {R"(C:\Temp\x.wav)", {"C:Tempx.wav"}},
      {R"('it'"'"'s')", {"it's"}},
      {"''", {""}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"("a\\b")", {R"(a\b)"}},
      {"#x ;y", {"#x", ";y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitArgs(c.text), c.words) << c.text;
}

TEST(SplitArgs, RefusesUnclosedQuotesAndTrailingBackslash) {
  // In the last text the backslash makes the second quote part of the word, so the first one stays
  // open.
  for (const char* bad : {"'abc", "\"abc", "abc\\", "a \"b\\\""})
    EXPECT_THROW(splitArgs(bad), corekit::ValueError) << bad;
}

TEST(ShellJoin, QuotesOnlyWhatNeedsIt) {
  // A single-quoted stretch cannot hold a single quote, so it's becomes three touching pieces:
  // 'it', "'" and 's'.
  EXPECT_EQ(shellJoin({"x", "a b", "", "it's", "a%+=:,./-@_1"}),
            R"(x 'a b' '' 'it'"'"'s' a%+=:,./-@_1)");
  for (const Words& w : {Words{"a b", "", "it's", "\"q\"", "\\"}, Words{"é", "#;"}})
    EXPECT_EQ(splitArgs(shellJoin(w)), w);
}

TEST(ShellQuote, OddWordsSplitBackAsThemselves) {
  const Words odd = {"my desk",
                     "dq\"x",
                     "Bob's",
                     "back\\slash",
                     "50%",
                     "!x",
                     ":my desk",
                     "#hash",
                     "a;b",
                     "\u00e9t\u00e9",
                     "\u65e5\u672c",
                     "-x",
                     "/Foo",
                     "",
                     "'",
                     "\"",
                     "\\",
                     "''",
                     "\\'",
                     "a\"'b\\c",
                     "tab\there",
                     "line\nend",
                     "$HOME",
                     "`x`",
                     "*?[a]",
                     " lead",
                     "trail "};
  for (const std::string& word : odd)
    EXPECT_EQ(splitArgs(corekit::shellQuote(word)), Words{word}) << word;
  // Joined, the words must also stay apart from their neighbours, and the empty one must keep its
  // place.
  EXPECT_EQ(splitArgs(shellJoin(odd)), odd);
}

TEST(QuoteWord, QuotesOnlyWordsThatALineWouldReadOtherwise) {
  struct Case {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"l1", "l1"},
      {"/BufferMs:50", "/BufferMs:50"},
      {"-d", "-d"},
      {":desk", ":desk"},
      {"a%b=c,d@e", "a%b=c,d@e"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // UTF-8 is no reason to quote
      {"", "\"\""},
      {"a\tb", "\"a\tb\""},
      {"Line 1 (Virtual Audio Cable)", "\"Line 1 (Virtual Audio Cable)\""},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"it's here", "\"it's here\""},
      {"dq\"x", R"("dq\"x")"},
      {"it's \"x\"", R"("it's \"x\"")"},  // both quote characters
      {R"(C:\Temp\x.wav)", R"("C:\\Temp\\x.wav")"},
      {"|sox -n -p", "\"|sox -n -p\""},
      {"a<b", "\"a<b\""},
      {"a;b#c", "a;b#c"},  // only after white space do they start a comment
      {"#x", "\"#x\""},
      {";x", "\";x\""},
      {"!x", "\"!x\""},  // a "!" in front of a line stops the repeater
      {"a!", "a!"},
      {"+x", "\"+x\""},                   // a "+" line continues the line before
      {"a #b ;c", R"("a "\#"b "\;"c")"},  // white space then # or ; starts a comment
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoteWord(c.word), c.quoted) << c.word;
    // For the last case the pieces "a ", \#, "b ", \; and "c" touch, so splitArgs makes them one
    // word again.
    EXPECT_EQ(splitArgs(quoteWord(c.word)), Words{c.word}) << c.word;
  }
}
