// The pad text format and the rules by which a save becomes removals and additions.
#include "corekit/padtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corekit/controlpad.h"
#include "corekit/errors.h"

using Lines = std::vector<std::string>;

namespace {

// A pad that records what it is asked to do; lines listed in `failing` throw.
class RecordingPad : public corekit::ControlPad {
 public:
  using ControlPad::ControlPad;
  void remove(const std::string& line) override {
    // Recorded before the throw, so calls also shows the attempts that failed.
    calls.push_back("remove " + line);
    if (failing == line) throw corekit::ValueError("cannot remove " + line);
  }
  void add(const std::string& line) override {
    calls.push_back("add " + line);
    if (failing == line) throw corekit::ValueError("cannot add " + line);
  }
  Lines calls, messages, failures;
  std::string failing;

 protected:
  // Messages and failures are collected instead of shown, which lets the tests compare them as
  // plain lists.
  void message(const std::string& text) override { messages.push_back(text); }
  void reportFailure(std::exception_ptr e) override { failures.push_back(corekit::failureText(e)); }
};

// The pad's own text plays no part here, since cleanText works on its argument.
std::string full(const std::string& text) {
  RecordingPad pad("");
  return pad.cleanText(text, corekit::CleanUp::Full);
}

}  // namespace

// "\r\n" is one line end, while "\r" alone is one too, so "a\r\rb" has an empty line in the
// middle. A line end closes a line and does not open another: "a" and "a\n" are equal, and "\n" is
// one empty line.
TEST(PadText, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    const char* text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r\nb\r", {"a", "", "b"}},
      {"\n", {""}},
      {"a\r\n\n", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(corekit::splitPadLines(c.text), c.lines) << c.text;
}

// A comment sign counts at the start of a line or after white space, so "a;b" stays whole. A line
// starting with "+" is joined to the previous significant line by one blank, across comments and
// empty lines between them; a bare "+" therefore leaves "a " with its blank. With no line before
// it to join, the clean-up fails, which a null cleaned text marks in this table.
TEST(PadText, FullCleanUpKeepsOnlySignificantLines) {
  struct Case {
    const char* text;
    const char* cleaned;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"  a b  \t", "a b"},
      {"\n\n  \t\n", ""},
      {"; comment\n# comment\n  ;indented\n\t# too", ""},
      {"a\n\nb\n", "a\nb"},
      {"a b ;note", "a b"},
      {"a b\t#note", "a b"},
      {"a;b", "a;b"},
      {"a#b", "a#b"},
      {"a \"b ;c\"", "a \"b"},  // quotes give no protection
      {"a  # one ; two", "a"},
      {" ;only", ""},
      {"x # ", "x"},
      {"a\n+ x\n+y", "a x y"},
      {"a\n  +  x  ;c\nb", "a x\nb"},
      {"a\n+", "a "},
      {"a\n; between\n\n+ x", "a x"},
      {"+x;y\n", nullptr},  // a continuation first: fails
      {"# c\n+ x", nullptr},
      {"a\r\n+ x\rb\r\n", "a x\nb"},
      {"a\x0b b\x0c", "a\x0b b"},
  };
  for (const auto& c : cases) {
    if (c.cleaned)
      EXPECT_EQ(full(c.text), c.cleaned) << c.text;
    else
      EXPECT_THROW(full(c.text), corekit::ValueError) << c.text;
  }
}

// Basic clean-up keeps comments, blanks and "\r\n" as typed and makes sure the text ends with a
// line end. A save that already has one, such as "a\nb\n", gets no second.
TEST(PadText, BasicCleanUpAppendsOneLineEnd) {
  RecordingPad pad("x");
  EXPECT_EQ(pad.text(), "x\n");
  EXPECT_EQ(pad.cleanText(" a \r\n;c", corekit::CleanUp::Basic), " a \r\n;c\n");
}

// Both texts are compared line by line after full clean-up, so changes in comments or line ends
// cause no calls. All removals run before the additions. An addition cancels one earlier removal
// of the same line: with two removals of "a" and one later addition, a single "remove a" is left.
TEST(PadUpdate, TurnsASaveIntoRemovalsThenAdditions) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
    Lines calls;
    Lines messages;
  } cases[] = {
      {"unchanged", "a\nb\n", "a\nb\n", {}, {}},
      {"comments, blanks, trailing white space and comments only",
       "a\nb ;x\n",
       "# new\n\n  a \t\n\nb   # other\n; more\n",
       {},
       {}},
      {"line ends only", "a\nb\n", "a\r\nb\r\n", {}, {}},
      {"one changed", "a\nb\nc\n", "a\nB\nc\n", {"remove b", "add B"}, {}},
      {"removed and added everywhere",
       "a\nb\nc\n",
       "x\nb\ny\n",
       {"remove a", "remove c", "add x", "add y"},
       {}},
      {"continuation joins", "a x y\n", "a\n+ x\n+y\n", {}, {}},
      // a moves down: its removal comes first and the addition cancels it.
      {"moved down", "a\nb\nc\n", "b\nc\na\n", {}, {"Removing duplicate 'a'"}},
      // c moves up: its addition comes first, so it is removed and added again.
      {"moved up", "a\nb\nc\n", "c\na\nb\n", {"remove c", "add c"}, {}},
      {"duplicate line added", "a\n", "a\na\n", {"add a"}, {}},
      {"one of two equal lines removed", "a\nb\na\n", "a\nb\n", {"remove a"}, {}},
      {"one of two equal removals cancelled",
       "a\na\nk1\nk2\nk3\n",
       "k1\nk2\nk3\na\n",
       {"remove a"},
       {"Removing duplicate 'a'"}},
      {"from nothing", "", "a\n", {"add a"}, {}},
      {"to nothing", "a\n", "; all gone\n", {"remove a"}, {}},
  };
  for (const auto& c : cases) {
    RecordingPad pad(c.before);
    pad.update(c.after);
    EXPECT_EQ(pad.calls, c.calls) << c.name;
    EXPECT_EQ(pad.messages, c.messages) << c.name;
    EXPECT_TRUE(pad.failures.empty()) << c.name;
  }
}

TEST(PadUpdate, TheAppliedTextMovesOnlyWhenSomethingWasProcessed) {
  RecordingPad pad("a");
  EXPECT_EQ(pad.text(), "a\n");  // basic clean-up of the initial text
  pad.update("a\n# note\n");
  // The comment is new in the save, but since it led to no call, the stored text does not take it
  // over.
  EXPECT_EQ(pad.text(), "a\n");  // no action: the old text stays
  pad.update("a\nb\n");
  EXPECT_EQ(pad.text(), "a\nb\n");
  EXPECT_EQ(pad.calls, Lines{"add b"});
}

TEST(PadUpdate, AFailingSaveAppliesNothingAndIsComparedAgainLater) {
  RecordingPad pad("a");
  // The continuation has no line before it, so the clean-up throws before any line is compared or
  // applied.
  EXPECT_THROW(pad.update("+ x\nb\n"), corekit::ValueError);
  EXPECT_TRUE(pad.calls.empty());
  EXPECT_EQ(pad.text(), "a\n");
  // The next save is compared with the text before the failing one.
  pad.update("b\nc\n");
  EXPECT_EQ(pad.calls, (Lines{"remove a", "add b", "add c"}));
}

TEST(PadUpdate, AFailingLineIsReportedAndCountsAsApplied) {
  RecordingPad pad("a\nb\n");
  pad.failing = "a";
  pad.update("x\ny\n");
  EXPECT_EQ(pad.calls, (Lines{"remove a", "remove b", "add x", "add y"}));
  EXPECT_EQ(pad.failures, Lines{"cannot remove a"});
  // The new text is stored although one line failed; otherwise the next save would try to remove
  // "a" once more.
  EXPECT_EQ(pad.text(), "x\ny\n");
  pad.calls.clear();
  pad.update("x\ny\nz\n");  // a is not tried again
  EXPECT_EQ(pad.calls, Lines{"add z"});
}

// An interrupt leaves update at once instead of going to reportFailure. "b" is not tried, and the
// stored text remains the old one, an empty pad with its line end.
TEST(PadUpdate, CtrlCIsNotAFailureOfOneLine) {
  struct InterruptedPad : RecordingPad {
    using RecordingPad::RecordingPad;
    void add(const std::string& line) override {
      RecordingPad::add(line);
      throw corekit::KeyboardInterrupt();
    }
  } pad("");
  EXPECT_THROW(pad.update("a\nb\n"), corekit::KeyboardInterrupt);
  EXPECT_EQ(pad.calls, Lines{"add a"});
  EXPECT_EQ(pad.text(), "\n");
}

TEST(PadUpdate, ASubclassCleanUpIsUsedForComparing) {
  // A subclass that writes lines in another order compares them in its own form.
  struct LowerPad : RecordingPad {
    using RecordingPad::RecordingPad;
    // Both the old and the new text pass through this override, so "A" and "a" compare as equal
    // and only "c" is added, in its lowered form. Basic mode is left alone, as it yields the text
    // that the pad stores.
    std::string cleanText(const std::string& text, corekit::CleanUp mode) const override {
      std::string s = ControlPad::cleanText(text, mode);
      if (mode == corekit::CleanUp::Full)
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    }
  } pad("A\nB\n");
  pad.update("a\nb\nC\n");
  EXPECT_EQ(pad.calls, Lines{"add c"});
}
