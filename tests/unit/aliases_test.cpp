// Alias expansion, parameter references, command-line quoting and line parsing.
#include "corekit/aliases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corekit/argsplit.h"
#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "corekit/helptext.h"
#include "corekit/inifile.h"

namespace {

using corekit::IniSection;

// Stores the pairs one by one in list order, so a test can decide which of two similar names is
// set first.
IniSection aliases(const std::vector<std::pair<std::string, std::string>>& entries) {
  IniSection s;
  for (const auto& [k, v] : entries) s.set(k, v);
  return s;
}

TEST(LineFromArgs, EachArgumentReachesTheCommandAsItsWord) {
  using Words = std::vector<std::string>;
  // An apostrophe cannot stand inside single quotes, so the quoting closes, adds it in double
  // quotes and opens again: :Bob's becomes ':Bob', "'" and 's' with nothing between them. An empty
  // word needs '' or it would vanish from the line.
  const std::pair<Words, const char*> cases[] = {
      {{"print", "hello"}, "print hello"},
      {{"launch", "My Rep"}, "launch 'My Rep'"},
      {{"mme", "l1", "mapper", ":Bob's"}, R"(mme l1 mapper ':Bob'"'"'s')"},
      {{"sox", "|exec sleep 900", "-n", ":my desk"}, "sox '|exec sleep 900' -n ':my desk'"},
      {{"print", "", "a\\b"}, R"(print '' 'a\b')"},
      // The first word is the command, an alias or an escape line: as typed where that
      // reads back as one word.
      {{"!len('a b')"}, "!len('a b')"},
      {{"?launch"}, "?launch"},
      {{"\u00e9t\u00e9", "x"}, "\u00e9t\u00e9 x"},
      {{""}, "''"},
      {{"two words"}, "'two words'"},
      {{"it's"}, R"('it'"'"'s')"},
  };
  for (const auto& [args, line] : cases) EXPECT_EQ(corekit::lineFromArgs(args), line) << line;
  // Words with a quote, backslash, tab or leading sign, and an empty one. Only the way back
  // through splitArgs is checked, so the style of quoting may change as long as the same words
  // return.
  const Words odd = {"ls", "a b", "dq\"x",        "Bob's", "back\\slash", "50%", "!x",       ":n",
                     "#c", "a;b", "\u65e5\u672c", "-x",    "/Foo",        "",    "tab\there"};
  EXPECT_EQ(corekit::splitArgs(corekit::lineFromArgs(odd)), odd);
}

TEST(ParseLine, FindsCommandWordAndArguments) {
  struct Case {
    const char* line;
    std::optional<std::string> command;
    const char* args;
    const char* parsed;
  };
  // Blanks around the line go, but those after the command word stay in the parsed line and are
  // dropped from the arguments only. "?" is replaced by "help " with its blank, so "? alias" ends
  // up with two. In "ls-f x" the hyphen ends the command word.
  const Case cases[] = {
      {"ls-f x", "ls", "-f x", "ls-f x"},
      {"  print   hello world  ", "print", "hello world", "print   hello world"},
      {"?", "help", "", "help "},
      {"? alias", "help", "alias", "help  alias"},
      {"!2+4", std::nullopt, "", "!2+4"},
      {" \t ", std::nullopt, "", ""},
      {"errTrace_2 x", "errTrace_2", "x", "errTrace_2 x"},
      {"\"\"", std::nullopt, "", "\"\""},
  };
  for (const auto& c : cases) {
    auto p = corekit::parseLine(c.line);
    EXPECT_EQ(p.command, c.command) << "line: " << c.line;
    EXPECT_EQ(p.args, c.args) << "line: " << c.line;
    EXPECT_EQ(p.line, c.parsed) << "line: " << c.line;
  }
}

TEST(ExpandAliases, ExpandsFirstWordWithParameters) {
  IniSection a = aliases({
      {"cl", "clear"},
      {"pr1", "print Parameter 1 is %1"},
      {"pr1n", "print Parameter 1 is %1 and the rest are %2-"},
      {"last", "print %0 and %0-"},
      {"Upper", "print upper"},
      {"\xC3\xA9t\xC3\xA9", "print summer"},  // "été", as the alias command stores it
      {"\xC3\x84rger", "print trouble"},      // "Ärger", written by hand
      {"bang", "!2+4"},
      {"outer", "cl now"},
      {"many", "print %10"},
      {"pct", "print 100% done"},
  });
  // Arguments are appended when the expansion has no reference, and "100% done" has none. With a
  // reference, unused arguments are dropped, as "more" is. %10 is the tenth parameter, not %1 and
  // a 0, so three arguments leave "many" unexpanded. An empty range such as %2- does not count as
  // missing. The result is expanded again: "outer" gives "cl now", then "clear now".
  const std::pair<const char*, const char*> cases[] = {
      {"cl", "clear"},
      {"CL extra", "clear extra"},
      {"cl   spaced  out ", "clear spaced  out"},
      {"  cl", "  cl"},  // one word with blanks before it is no alias
      {"  cl x", "clear x"},
      {"pr1 blah", "print Parameter 1 is blah"},
      {"pr1", "pr1"},  // missing parameter: not expanded
      {"pr1n blah a b c", "print Parameter 1 is blah and the rest are a b c"},
      {"pr1n blah x 'a b'", "print Parameter 1 is blah and the rest are x 'a b'"},
      {"pr1n blah", "print Parameter 1 is blah and the rest are "},
      {"pr1 \"two words\" more", "print Parameter 1 is two words"},
      {"last a b", "print b and b"},
      {"upper", "print upper"},
      {"\xC3\x89T\xC3\x89", "print summer"},  // "ÉTÉ" finds "été"
      {"\xC3\xA4RGER x", "print trouble x"},  // "äRGER" finds "Ärger"
      {"bang", "!2+4"},
      {"outer", "clear now"},
      {"many 1 2 3", "many 1 2 3"},
      {"pct x", "print 100% done x"},
      {"print cl", "print cl"},
      {"", ""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(corekit::expandAliases(in, &a), out) << "line: " << in;
  // Without a section there are no aliases, and the line comes back as it was.
  EXPECT_EQ(corekit::expandAliases("cl x", nullptr), "cl x");
}

// An entry stored under the folded name wins over an older one that differs in letter
// case only ("ÉtÉ", as a version that folded ASCII letters only wrote it).
TEST(ExpandAliases, FoldedNameComesFirst) {
  // The old entry is set first, so taking the first name that matches without regard to case would
  // give "print old".
  IniSection a = aliases({{"\xC3\x89t\xC3\x89", "print old"}, {"\xC3\xA9t\xC3\xA9", "print new"}});
  EXPECT_EQ(corekit::expandAliases("\xC3\x89T\xC3\x89", &a), "print new");
  // With no entry under the folded name, the one that differs in case must still be found.
  IniSection legacy = aliases({{"\xC3\x89t\xC3\x89", "print old"}});
  EXPECT_EQ(corekit::expandAliases("\xC3\xA9t\xC3\xA9", &legacy), "print old");
}

TEST(ExpandAliases, UnsplittableRestFailsForParameterisedAlias) {
  // Filling in %1 needs the rest split into words, which the open quote prevents. "clear" takes
  // the rest as plain text, so the same quote passes through.
  IniSection a = aliases({{"pr1", "print %1"}, {"cl", "clear"}});
  EXPECT_THROW(corekit::expandAliases("pr1 'open", &a), corekit::ValueError);
  EXPECT_EQ(corekit::expandAliases("cl 'open", &a), "clear 'open");
}

// A chain c0 -> c1 -> ... -> c(n-1) -> "print end" expands n times.
IniSection chain(int n) {
  IniSection a;
  // With n = 2, c0 gives c1 and c1 gives "print end", so the last name is the one that leaves the
  // chain.
  for (int i = 0; i < n; ++i)
    a.set("c" + std::to_string(i), i + 1 < n ? "c" + std::to_string(i + 1) : "print end");
  return a;
}

TEST(ExpandAliases, FourteenExpansionsInARowAreTheLimit) {
  // Both sides of the limit are tried: a chain of exactly kMaxAliasExpansions passes and one more
  // fails. The test's name and failure text spell out 14 and 15, so they must follow the constant.
  IniSection ok = chain(corekit::kMaxAliasExpansions);
  EXPECT_EQ(corekit::expandAliases("c0", &ok), "print end");
  IniSection deep = chain(corekit::kMaxAliasExpansions + 1);
  try {
    corekit::expandAliases("c0", &deep);
    ADD_FAILURE() << "a chain of 15 expanded";
  } catch (const corekit::SyntaxError& e) {
    EXPECT_STREQ(e.what(), "Too many levels of alias expansion");
  }
}

TEST(ExpandAliases, LoopIsRefused) {
  IniSection a = aliases({{"a1", "a2"}, {"a2", "a1"}});
  EXPECT_THROW(corekit::expandAliases("a1", &a), corekit::SyntaxError);
  // "x y" expands to "x y" again and never gets longer, so only the count of expansions can end
  // it.
  IniSection self = aliases({{"x", "x %1"}});
  EXPECT_THROW(corekit::expandAliases("x y", &self), corekit::SyntaxError);
}

// Aliases that make the line longer on every pass: refused once the line has grown past
// the bound, long before fifteen passes would have built it (4^15 words for "g").
TEST(ExpandAliases, GrowingLineIsRefusedEarly) {
  // "g" makes four copies of its rest on each pass and "w" two. "h" has no reference, so its rest
  // is appended: 8 words, then 15.
  IniSection a = aliases({
      {"g", "g %1- %1- %1- %1-"},
      {"h", "h h h h h h h h"},
      {"w", "w %1- %1-"},
      {"twice", "print %1- %1-"},
  });
  const std::string longWord(corekit::kMaxAliasGrowth, 'x');
  for (const std::string& line :
       std::vector<std::string>{"g x", "g " + longWord, "h", "w " + longWord + " y"}) {
    try {
      corekit::expandAliases(line, &a);
      ADD_FAILURE() << "expanded: " << line.substr(0, 20);
    } catch (const corekit::SyntaxError& e) {
      EXPECT_STREQ(e.what(), "Too many levels of alias expansion") << line.substr(0, 20);
    }
  }
  // One doubling of a long line is within the bound.
  std::string half(corekit::kMaxAliasGrowth / 2, 'y');
  // The result is 7 characters longer than the two halves, so it exceeds kMaxAliasGrowth itself.
  // The bound must therefore count what expansion adds, here one half and a blank, and not the
  // whole length.
  EXPECT_EQ(corekit::expandAliases("twice " + half, &a), "print " + half + " " + half);
}

TEST(SubstituteParams, StopsOnceTheTextPassesTheLimit) {
  std::vector<std::string> args{std::string(1000, 'a')};
  // All six copies would make 6005 characters. The second brings the text to 2001, past 1500, and
  // a third would break the upper check below. The cut text is still returned as a value, so a
  // caller has to compare its size with the limit.
  auto out = corekit::substituteParams("%1 %1 %1 %1 %1 %1", args, 1500);
  ASSERT_TRUE(out.has_value());
  EXPECT_GT(out->size(), 1500u);
  EXPECT_LT(out->size(), 3000u);
  // The hyphen belongs to the first reference, a range from 1 on, so none is left between the two.
  EXPECT_EQ(corekit::substituteParams("%1-%1", {"b"}, 1500), "bb");
}

TEST(GetArg, ReferencesAndRanges) {
  // Index 0 means the last argument. A single reference past the end gives nullopt, while a range
  // there gives an empty text. Ranges quote their words again, so that "b c" and the empty word
  // survive another split.
  const std::vector<std::string> args = {"a", "b c", "", "d"};
  EXPECT_EQ(corekit::getArg(1, false, args), "a");
  EXPECT_EQ(corekit::getArg(2, false, args), "b c");  // as split, not quoted
  EXPECT_EQ(corekit::getArg(0, false, args), "d");
  EXPECT_EQ(corekit::getArg(5, false, args), std::nullopt);
  EXPECT_EQ(corekit::getArg(2, true, args), "'b c' '' d");
  EXPECT_EQ(corekit::getArg(0, true, {"it's"}), "'it'\"'\"'s'");
  EXPECT_EQ(corekit::getArg(5, true, args), "");
  EXPECT_EQ(corekit::getArg(0, false, {}), std::nullopt);
  EXPECT_EQ(corekit::getArg(1, true, {}), "");
}

TEST(AliasHelp, NamesTheExpansion) {
  IniSection a = aliases({{"xl", "clear"}});
  EXPECT_EQ(corekit::aliasHelp("xl", &a), "Aliased to clear");
  EXPECT_EQ(corekit::aliasHelp("XL", &a), "Aliased to clear");
  // A name that is no alias comes back unchanged.
  EXPECT_EQ(corekit::aliasHelp("other", &a), "other");
}

TEST(FormatHelp, RemovesCommonIndentation) {
  // The first line stands apart: its lack of indentation does not count towards the common one,
  // which is 4 here.
  EXPECT_EQ(corekit::formatHelp("First.\n    a\n      b"), "First.\na\n  b");
  EXPECT_EQ(corekit::formatHelp("\n    a\n      b"), "a\n  b");
  // The empty line counts as indented by 0, so nothing is removed from the others.
  EXPECT_EQ(corekit::formatHelp("First.\n    a\n\n    b"), "First.\n    a\n\n    b");
  EXPECT_EQ(corekit::formatHelp("One\tline"), "One   line");
}

TEST(Columnize, FillsColumnsWithinWidth) {
  EXPECT_EQ(corekit::columnize({"a", "bb", "c"}, 80), "a  bb  c\n");
  // Names run down the columns. One row would take 17 characters; two rows take 4 + 2 + 4 = 10, so
  // a row may fill the width exactly.
  EXPECT_EQ(corekit::columnize({"aaaa", "bb", "cccc", "d"}, 10), "aaaa  cccc\nbb    d\n");
  EXPECT_EQ(corekit::columnize({}, 80), "");
}

}  // namespace
