/*
 * Checks that the INI writer and reader agree: what writeIni puts out, parseIni must read back as
 * an equal tree, whatever characters the names and values hold. Round trips over awkward and
 * random texts test that as a whole, while tables of cases pin the exact output, the escapes and
 * the error messages. Further tests cover the IniSection tree itself, with its order, deep copies,
 * merge and update, and the reading and writing of real files in a temporary folder.
 */
#include "corekit/inifile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "corekit/errors.h"
#include "fakes.h"

using corekit::IniSection;
using corekit::parseIni;
using corekit::writeIni;

namespace {

// Texts that a command may store as a key, a value, or a section or repeater name.
const std::vector<std::string> kNastyTexts = {
    "",
    " ",
    "plain",
    "two words",
    "  leading",
    "trailing  ",
    "\ttab\t",
    "\"",
    "\"quoted\"",
    "\"open",
    "it's",
    "'single'",
    "#hash",
    ";semi",
    "a # b ; c",
    "=",
    "a=b",
    "==",
    "[",
    "]",
    "[x]",
    "[[x]]",
    "x]",
    "C:\\Program Files\\sox\\",
    "\\",
    "\\\"",
    "\\n",
    "line\nbreak",
    "cr\rlf\r\n",
    "\n",
    "Gerät – Lautsprecher (Realtek® Audio) 🔊",
    "\xEF\xBB\xBF"
    "bom",
    "\x01\x7f",
    std::string("nul\0byte", 8),
    "print \"$1\" 'x' #; = [ ] \\",
    "\\P",
    "\\x4",
    "\\xZZ",
    "\\x41",
    "\\\\",
    " C:\\Program Files\\ ",
    "\"C:\\Program Files\\Virtual Audio Cable\"",
    "\\\"",
    "\" \\",
};

// Puts the text in every place a tree has for one: key, value, section name, sub-section name, and
// key and value inside that sub-section. The text must not be "k", or the second set would
// overwrite the "v" that the tests look up. Each reference is used up before root gets its next
// section, so nothing here depends on references staying valid as the tree grows.
IniSection treeWith(const std::string& text) {
  IniSection root;
  IniSection& s = root.setdefault("Aliases");
  s.set(text, "v");
  s.set("k", text);
  IniSection& r = root.setdefault("Repeaters");
  r.setdefault(text).set(text, text);
  root.setdefault(text).set("k", text);
  return root;
}

}  // namespace

TEST(IniText, EveryTextSurvivesWriteAndRead) {
  for (const auto& text : kNastyTexts) {
    IniSection tree = treeWith(text);
    std::string written = writeIni(tree);
    IniSection back = parseIni(written, "t.ini");
    // Equality covers the whole tree; the lookups after it test each place separately, so they do
    // not rely on the comparison operator being strict.
    EXPECT_TRUE(back == tree) << written;
    EXPECT_EQ(back.section("Aliases")->at("k"), text) << written;
    EXPECT_EQ(back.section("Aliases")->at(text), "v") << written;
    // An assertion and not an expectation, because the next line dereferences the pointer.
    ASSERT_NE(back.section("Repeaters")->section(text), nullptr) << written;
    EXPECT_EQ(back.section("Repeaters")->section(text)->at(text), text) << written;
    EXPECT_EQ(back.section(text)->at("k"), text) << written;
  }
}

TEST(IniText, RandomTextsOverNastyAlphabetSurvive) {
  const std::vector<std::string> alphabet = {"a", "Z", " ",    "\t",   "\"", "'",  "#", ";",
                                             "=", "[", "]",    "\\",   "\n", "\r", "n", "x",
                                             "é", "€", "\x01", "\x7f", ":",  "$"};
  // A fixed seed and plain % instead of a library distribution give the same numbers on every run.
  // Which of two randomText() arguments draws first is still up to the compiler, so keys and
  // values may differ between builds.
  std::mt19937 rng(20261215);
  auto randomText = [&] {
    std::string t;
    // Takes 0 to 9 pieces, so about one text in ten is empty. A piece may be several bytes long,
    // which keeps the UTF-8 characters whole.
    for (int n = static_cast<int>(rng() % 10); n > 0; --n) t += alphabet[rng() % alphabet.size()];
    return t;
  };
  for (int i = 0; i < 3000; ++i) {
    IniSection tree;
    IniSection& s = tree.setdefault(randomText());
    // Random names can collide. A repeated key then replaces the earlier value, and setdefault
    // turns a value of that name into a section; the comparison below is with the tree as it ended
    // up.
    s.set(randomText(), randomText());
    s.set(randomText(), randomText());
    s.setdefault(randomText()).set(randomText(), randomText());
    std::string written = writeIni(tree);
    IniSection back;
    // Assertions end the test at the first bad tree, so a broken rule prints one text and not
    // thousands.
    ASSERT_NO_THROW(back = parseIni(written, "r.ini")) << written;
    ASSERT_TRUE(back == tree) << written;
  }
}

TEST(IniText, PlainTextsStayPlain) {
  IniSection root;
  IniSection& g = root.setdefault("Global");
  g.set("editor", "C:\\Windows\\notepad.exe");
  g.set("empty", "");
  IniSection& a = root.setdefault("Aliases");
  a.set("ll", "ls -l # all; of them");
  a.set("q", "print \"hi\" 'there'");
  a.set("Gerät", "l1 → m2");
  root.setdefault("Repeaters").setdefault("night").set("type", "SoX");
  // Pins the layout as well: a blank line before each heading but the first, sub-sections too, and
  // no space after the "=" of an empty value. The "#", ";" and inner quotes stay bare because a
  // value that starts with none of them reads back unchanged.
  EXPECT_EQ(writeIni(root),
            "[Global]\n"
            "editor = C:\\Windows\\notepad.exe\n"
            "empty =\n"
            "\n"
            "[Aliases]\n"
            "ll = ls -l # all; of them\n"
            "q = print \"hi\" 'there'\n"
            "Gerät = l1 → m2\n"
            "\n"
            "[Repeaters]\n"
            "\n"
            "[[night]]\n"
            "type = SoX\n");
}

TEST(IniText, QuotesOnlyWhatWouldNotReadBack) {
  // What goes in, and the one line expected below "[S]". A key is quoted when its start would be
  // taken for a comment or a heading, or when it holds "="; "x]" is neither, so it stays bare.
  // Once a value is quoted its backslashes are doubled, as in the newline case, where a\b style
  // text would otherwise be open to escapes.
  struct Case {
    std::string key, value, line;
  } cases[] = {
      {"k", " padded ", "k = \" padded \""},
      {"k", "\"x\" y", "k = \"\\\"x\\\" y\""},
      {"k", "a\nb\\c", "k = \"a\\nb\\\\c\""},
      {"a=b", "v", "\"a=b\" = v"},
      {"#x", "v", "\"#x\" = v"},
      {";x", "v", "\";x\" = v"},
      {"[x", "v", "\"[x\" = v"},
      {"x]", "v", "x] = v"},
      {"", "v", "\"\" = v"},
      {"k", "\x01", "k = \"\\x01\""},
  };
  for (const auto& c : cases) {
    IniSection root;
    root.setdefault("S").set(c.key, c.value);
    EXPECT_EQ(writeIni(root), "[S]\n" + c.line + "\n") << c.line;
  }
}

TEST(IniText, ReadsCommentsBlanksBomCrlfAndSubsections) {
  // Mixes CRLF and LF line ends on purpose, with a byte order mark before the first comment.
  // Spaces around headings, names, keys and values are dropped unless quotes hold them.
  IniSection tree = parseIni(
      "\xEF\xBB\xBF# a comment\r\n"
      "; another = not an entry\r\n"
      "\r\n"
      "  [Global]  \r\n"
      "  editor   =   notepad  \r\n"
      "path=C:\\x\\y\r\n"
      "[Repeaters]\n"
      "[[night]]\n"
      "type = SoX\n"
      "  [[ \"day ]\" ]]\n"
      "\"quoted key\" = \"tab\\there\\x21\"\n"
      "[Aliases]\n"
      "a = x # not a comment\n"
      "b =\n"
      "[Global]\n"
      "more = yes\n",
      "t.ini");
  // The second [Global] reopens the first one: there are still three names, in order of first
  // appearance, and "more" lands beside "editor".
  EXPECT_EQ(tree.keys(), (std::vector<std::string>{"Global", "Repeaters", "Aliases"}));
  const IniSection& g = *tree.section("Global");
  EXPECT_EQ(g.at("editor"), "notepad");
  EXPECT_EQ(g.at("path"), "C:\\x\\y");
  EXPECT_EQ(g.at("more"), "yes");
  EXPECT_EQ(tree.section("Repeaters")->section("night")->at("type"), "SoX");
  // The quotes keep the "]" in the name from ending the heading. In the value, \t becomes a tab
  // and \x21 becomes "!", giving "tab", a tab and "here!".
  EXPECT_EQ(tree.section("Repeaters")->section("day ]")->at("quoted key"), "tab\there!");
  EXPECT_EQ(tree.section("Aliases")->at("a"), "x # not a comment");
  EXPECT_EQ(tree.section("Aliases")->at("b"), "");
  EXPECT_TRUE(parseIni("", "e.ini").empty());
  EXPECT_TRUE(parseIni("\xEF\xBB\xBF", "e.ini").empty());
}

// A backslash in quoted text starts an escape only where one of the known escapes follows;
// otherwise it stands for itself, so Windows paths read as written.
TEST(IniText, QuotedBackslashesThatStartNoEscapeStandForThemselves) {
  // An \x escape takes exactly two hex digits: "\x41b" reads as "A" and then "b", while "\x4" and
  // "\x4g" stay as written. A doubled backslash is used up as a pair, so "a\\P" gives a\P.
  struct Case {
    const char* quoted;  // the value as written in the file, quotes included
    std::string value;   // what it reads as
  } cases[] = {
      {R"("C:\Program Files\Virtual Audio Cable")", R"(C:\Program Files\Virtual Audio Cable)"},
      {R"("\P\q\z\ \é")", R"(\P\q\z\ \é)"},
      {R"("C:\\Program Files\\")", R"(C:\Program Files\)"},
      {R"("a\\P")", R"(a\P)"},
      {R"("\"quoted\" \\")", R"("quoted" \)"},
      {R"("tab\there\nnew\rcr")", "tab\there\nnew\rcr"},
      {R"("\x41\x7e")", "A~"},
      {R"("\x4")", R"(\x4)"},
      {R"("\xZZ")", R"(\xZZ)"},
      {R"("\x4g")", R"(\x4g)"},
      {R"("\x")", R"(\x)"},
      {R"("C:\x41b")", "C:Ab"},
  };
  for (const auto& c : cases) {
    IniSection tree = parseIni(std::string("[S]\nk = ") + c.quoted + "\n", "f.ini");
    EXPECT_EQ(tree.section("S")->at("k"), c.value) << c.quoted;
    // And whatever was read is written so that it reads back the same.
    EXPECT_TRUE(parseIni(writeIni(tree), "w.ini") == tree) << writeIni(tree);
  }
}

TEST(IniText, RefusesBadLinesNamingFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"key = value\n", "f.ini, line 1: entry before any section"},
      {"# c\n[[sub]]\n", "f.ini, line 2: sub-section before any section"},
      {"[S]\njust words\n", "f.ini, line 2: expected 'key = value'"},
      {"[S]\n = v\n", "f.ini, line 2: missing key before '='"},
      {"[S\n", "f.ini, line 1: expected ']' at the end of the heading"},
      {"[S]\n[[sub]\n", "f.ini, line 2: expected ']]' at the end of the heading"},
      {"[ ]\n", "f.ini, line 1: empty section name"},
      {"[S]\n\nk = \"open\n", "f.ini, line 3: unclosed quote"},
      {"[S]\nk = \"a\" b\n", "f.ini, line 2: text after the closing quote"},
      {"[S]\nk = \"C:\\dir\\\"\n",
       "f.ini, line 2: unclosed quote (\\\" is a quote inside the text; a backslash before the "
       "closing quote is written \\\\)"},
      {"[S]\n\"k\" v\n", "f.ini, line 2: expected '=' after the quoted key"},
      {"[\"S\" x]\n", "f.ini, line 1: expected ']' after the quoted name"},
      {"[S] ; note\n", "f.ini, line 1: expected ']' at the end of the heading"},
  };
  for (const auto& c : cases) {
    try {
      parseIni(c.text, "f.ini");
      // Reached only when the text was accepted. It records the failure and goes on, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const corekit::SyntaxError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

// The writer's limits match the format: a value directly under the root would be an entry before
// any section, which parseIni refuses, and there are headings for two levels only, [A] and [[B]].
TEST(IniText, RefusesTreesItCannotWrite) {
  IniSection rootValue;
  rootValue.set("stray", "x");
  EXPECT_THROW(writeIni(rootValue), corekit::ValueError);
  IniSection deep;
  deep.setdefault("A").setdefault("B").setdefault("C");
  EXPECT_THROW(writeIni(deep), corekit::ValueError);
}

TEST(IniSection, MergesSectionsAndReplacesTheRest) {
  IniSection defaults = parseIni(
      "[A]\nx = 1\ny = 2\n[R]\n[[n]]\na = 1\nb = 2\n[[m]]\nc = 3\n[V]\nsub = value\n", "d");
  IniSection user =
      parseIni("[A]\ny = 3\n[R]\n[[n]]\nb = 4\n[B]\nz = 5\n[V]\n[[sub]]\nk = v\n", "u");
  IniSection merged = defaults;
  // Sections present on both sides are merged level by level: x stays 1 and y becomes 3; in n, a
  // stays and b becomes 4; m is untouched. Where the kinds differ the user's side wins, so the
  // value "sub" turns into a section. B is new.
  merged.merge(user);
  EXPECT_TRUE(merged == parseIni("[A]\nx = 1\ny = 3\n[R]\n[[n]]\na = 1\nb = 4\n[[m]]\nc = 3\n"
                                 "[V]\n[[sub]]\nk = v\n[B]\nz = 5\n",
                                 "e"))
      << writeIni(merged);
  // The copy was deep: the defaults are as they were read.
  EXPECT_EQ(defaults.section("R")->section("n")->at("b"), "2");
  EXPECT_EQ(defaults.section("V")->at("sub"), "value");
}

TEST(IniSection, CopiesAreDeepAndEditsKeepOrder) {
  IniSection a;
  a.setdefault("S").set("k", "1");
  a.setdefault("S").setdefault("sub").set("x", "1");
  IniSection b = a;
  b.section("S")->set("k", "2");
  b.section("S")->section("sub")->set("x", "2");
  EXPECT_EQ(a.section("S")->at("k"), "1");
  EXPECT_EQ(a.section("S")->section("sub")->at("x"), "1");
  EXPECT_FALSE(a == b);

  IniSection s;
  s.set("one", "1");
  s.set("two", "2");
  s.set("three", "3");
  // Setting an existing key changes its value but keeps its place, so "one" is still first.
  s.set("one", "uno");
  EXPECT_EQ(s.keys(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(s.remove("two"));
  EXPECT_FALSE(s.remove("two"));
  // Names are case-sensitive: "ONE" does not match the "one" that is still there.
  EXPECT_FALSE(s.remove("ONE"));
  EXPECT_EQ(s.value("one"), "uno");
  EXPECT_EQ(s.value("missing"), std::nullopt);
  EXPECT_THROW(s.at("missing"), corekit::LookupError);
  // setdefault gives the existing section, and replaces a value by a section.
  s.setdefault("three").set("x", "y");
  EXPECT_FALSE(s.hasValue("three"));
  EXPECT_EQ(s.setdefault("three").at("x"), "y");
  IniSection u;
  u.set("one", "eins");
  u.setdefault("three");
  // Unlike merge, update replaces a section as a whole: the empty "three" of u wipes out the x = y
  // that s had in its own.
  s.update(u);
  EXPECT_EQ(s.at("one"), "eins");
  EXPECT_TRUE(s.section("three")->empty());
}

TEST(IniFile, WritesAtomicallyAndReadsBack) {
  fakes::TempFolder dir;
  const std::string path = dir / "ondix.ini";
  IniSection tree = treeWith("it's \"#;=[]\" \\ é");
  corekit::writeIniFile(path, tree);
  EXPECT_TRUE(corekit::readIniFile(path) == tree);
  // The second write goes over an existing file, where the first one had to create it.
  tree.section("Aliases")->set("k", "changed");
  corekit::writeIniFile(path, tree);
  EXPECT_EQ(corekit::readIniFile(path).section("Aliases")->at("k"), "changed");
  // Nothing but the file itself is left in the folder.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "ondix.ini");
  }
  // The loop alone would pass on an empty folder, so the count is needed too.
  EXPECT_EQ(entries, 1);
}

TEST(IniFile, FailuresNameTheFileAndLeaveNoTemporary) {
  fakes::TempFolder dir;
  IniSection tree = treeWith("x");
  const std::string missingFolder = dir / "no/such/ondix.ini";
  try {
    corekit::writeIniFile(missingFolder, tree);
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const corekit::IOError& e) {
    // rfind with position 0 asks whether the message starts with the path. What follows is left
    // open here.
    EXPECT_EQ(std::string(e.what()).rfind(missingFolder + ": ", 0), 0u) << e.what();
  }
  // A folder in the file's place cannot be replaced; the temporary file goes away.
  std::filesystem::create_directory(dir.path() / "taken.ini");
  EXPECT_THROW(corekit::writeIniFile(dir / "taken.ini", tree), corekit::IOError);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  // The one entry is taken.ini itself. The count also shows that the first failure did not create
  // the folder "no".
  EXPECT_EQ(entries, 1);

  const std::string missing = dir / "missing.ini";
  try {
    corekit::readIniFile(missing);
    ADD_FAILURE() << "read a missing file";
  } catch (const corekit::IOError& e) {
    // Compared in full, so the wording must be the same on every system the tests run on.
    EXPECT_EQ(std::string(e.what()), missing + ": No such file or directory");
  }
  const std::string bad = dir.write("bad.ini", "[S]\nnonsense\n");
  try {
    corekit::readIniFile(bad);
    ADD_FAILURE() << "read a malformed file";
  } catch (const corekit::SyntaxError& e) {
    // The message carries the path as it was passed to readIniFile, in the place where parseIni
    // puts its name argument.
    EXPECT_EQ(std::string(e.what()), bad + ", line 2: expected 'key = value'");
  }
}
