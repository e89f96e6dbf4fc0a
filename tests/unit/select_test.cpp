/*
 * Checks how a typed answer picks entries from a numbered list. collectSelections turns the text
 * of a multiple choice into positions, and selectMatch adds the sorted list, the question and the
 * asking again. For the selectMatch tests a ScriptedTerminal must exist before the call: it
 * supplies the answers in order and keeps the output, which is compared with the expected text.
 * Running out of answers shows up as an IOError.
 */
#include "corekit/select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "corekit/errors.h"
#include "fakes.h"

using corekit::AskOnSingle;
using corekit::collectSelections;
using corekit::Multiple;
using corekit::selectMatch;
using corekit::SelectOptions;
using fakes::ScriptedTerminal;
using Texts = std::vector<std::string>;
using Positions = std::vector<size_t>;

namespace {

// The names are already in sorted order, so the number shown for an entry is the digit in its
// name: answer 2 means e2.
const Texts kFive{"e1", "e2", "e3", "e4", "e5"};
const Texts kThree{"e1", "e2", "e3"};
// Both questions are matched character for character, trailing blank included, and also serve to
// count how often the user was asked.
const char* kSingleQuestion = "Selection (or Enter to cancel): ";
const char* kMultipleQuestion = "Selections (or Enter to cancel), ! to negate, \"all\" for all: ";

// Without a heading of its own, selectMatch has to print its default one.
SelectOptions multiple() { return {std::nullopt, Multiple::Yes, AskOnSingle::No}; }

// How often the question was asked in the captured output.
int timesAsked(const std::string& output, const std::string& question) {
  int n = 0;
  for (size_t at = output.find(question); at != std::string::npos;
       at = output.find(question, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

TEST(CollectSelections, SelectsByTheGrammar) {
  // Answers count from 1, positions from 0, so "2, 4" gives {1, 3}. The result is ascending
  // without duplicates: "5 1" gives {0, 4} and "3 3" gives {2}. A leading "!" negates the whole
  // answer, not just its first item: "!1 3-4" leaves out 1, 3 and 4 and keeps entries 2 and 5,
  // positions {1, 4}. A range that runs backwards is valid and selects nothing.
  struct Case {
    const char* answer;
    Positions expected;
  } cases[] = {
      {"2, 4", {1, 3}},
      {"2-4", {1, 2, 3}},
      {"2..4", {1, 2, 3}},
      {"4-2", {}},
      {"3-3", {2}},
      {"!1 3-4", {1, 4}},
      {"! 2", {0, 2, 3, 4}},
      {"!1-5", {}},
      {"ALL", {0, 1, 2, 3, 4}},
      {"  all  ", {0, 1, 2, 3, 4}},
      {"3 3", {2}},
      {"5 1", {0, 4}},
      {"1,,2", {0, 1}},
      {"1 ,\t 2", {0, 1}},
      {"1-2,4..5", {0, 1, 3, 4}},
      {"002", {1}},
      {"+2", {1}},
      {" 4 ", {3}},
  };
  for (const auto& c : cases) EXPECT_EQ(collectSelections(5, c.answer), c.expected) << c.answer;
}

TEST(CollectSelections, RefusesAnswersOutsideTheGrammar) {
  // These are refused whatever the length of the list. Blanks may separate items but not stand
  // inside a range, and a comma has to have an item on both sides.
  for (const char* answer : {"x", "2-3-4", "-", "!", "1,", ",1", "1-", "-1", "1 x", "",
                             "KeyboardInterrupt", "1.5", "!all", "1...3", "2 - 3", "0x2"}) {
    try {
      collectSelections(5, answer);
      ADD_FAILURE() << "accepted: " << answer;
    } catch (const corekit::ValueError& e) {
      EXPECT_NE(std::string(e.what()).find(answer), std::string::npos) << e.what();
    }
  }
}

TEST(CollectSelections, NamesTheFirstNumberOutsideTheList) {
  // Answers with the right form but a number outside 1 to 5 give an IndexError rather than a
  // ValueError, which is what lets selectMatch ask again. The first bad number as typed is named,
  // so "7-0" reports 7. Leading zeros are dropped from the message, and a number too long for an
  // integer type is still reported digit by digit.
  struct Case {
    const char* answer;
    const char* text;
  } cases[] = {
      {"6", "6 is not a valid index"},
      {"0-2", "0 is not a valid index"},
      {"2-9", "9 is not a valid index"},
      {"7-0", "7 is not a valid index"},
      {"1 7 8", "7 is not a valid index"},
      {"!6", "6 is not a valid index"},
      {"00", "0 is not a valid index"},
      {"99999999999999999999999", "99999999999999999999999 is not a valid index"},
  };
  for (const auto& c : cases) {
    try {
      collectSelections(5, c.answer);
      ADD_FAILURE() << "accepted: " << c.answer;
    } catch (const corekit::IndexError& e) {
      EXPECT_STREQ(e.what(), c.text) << c.answer;
    }
  }
}

TEST(SelectMatch, FailsWithoutEntries) {
  ScriptedTerminal term({"1"});
  // An empty list fails the same way for both kinds of choice, before a heading or question is
  // printed, and the waiting answer is not used.
  for (auto opts : {SelectOptions{}, multiple()}) {
    try {
      selectMatch(Texts{}, opts);
      ADD_FAILURE();
    } catch (const corekit::CommandError& e) {
      EXPECT_STREQ(e.what(), "No matches found");
    }
  }
  EXPECT_EQ(term.output(), "");
}

TEST(SelectMatch, TakesASingleEntryWithoutAsking) {
  // The terminal has no answers, so a question asked by mistake would fail the test as well as
  // show in the output.
  ScriptedTerminal term;
  EXPECT_EQ(selectMatch(Texts{"only"}), Texts{"only"});
  EXPECT_EQ(selectMatch(Texts{"only"}, multiple()), Texts{"only"});
  EXPECT_EQ(term.output(), "");
}

TEST(SelectMatch, AsksOnSingleWhenTold) {
  ScriptedTerminal term({"1"});
  // AskOnSingle::Yes is for choices such as a deletion, where a lone entry must still be
  // confirmed.
  SelectOptions opts{std::string("Delete which?"), Multiple::Yes, AskOnSingle::Yes};
  EXPECT_EQ(selectMatch(Texts{"only"}, opts), Texts{"only"});
  EXPECT_EQ(term.output(), std::string("Delete which?\n   1 only\n") + kMultipleQuestion);
}

TEST(SelectMatch, ShowsEntriesSortedByCodePoint) {
  // "B" (66) sorts before "a" (97), so the answer 2 means "a" although it was given first.
  ScriptedTerminal term({"2"});
  EXPECT_EQ(selectMatch(Texts{"a", "B", "c"}), Texts{"a"});
  EXPECT_EQ(term.output(),
            std::string("Select an option:\n   1 B\n   2 a\n   3 c\n") + kSingleQuestion);
}

TEST(SelectMatch, ShowsTheDefaultHeadingForMultipleChoice) {
  ScriptedTerminal term({"1 3"});
  // The chosen entries come back in the order shown, not in the order they were passed in.
  EXPECT_EQ(selectMatch(Texts{"c", "a", "b"}, multiple()), (Texts{"a", "c"}));
  EXPECT_EQ(term.output(), std::string("Select one or more options:\n   1 a\n   2 b\n   3 c\n") +
                               kMultipleQuestion);
}

TEST(SelectMatch, WrapsLongListLinesWithTheContinuationIndent) {
  // At 20 columns "   1 alpha beta" takes 15, and " gamma" would make it 21, so the line breaks
  // there. Later lines are indented by six blanks.
  ScriptedTerminal term({"1"}, 20);
  // Without AskOnSingle::Yes the only entry would be taken at once and no list would be printed.
  SelectOptions opts{std::string("Pick:"), Multiple::No, AskOnSingle::Yes};
  selectMatch(Texts{"alpha beta gamma delta"}, opts);
  EXPECT_EQ(term.output(),
            std::string("Pick:\n   1 alpha beta\n      gamma delta\n") + kSingleQuestion);
}

TEST(SelectMatch, UsesTheDisplayFunction) {
  struct Device {
    int id;
    std::string name;
  };
  ScriptedTerminal term({"1", "2"});
  std::vector<Device> devices{{7, "Speakers"}, {9, "Line 1"}};
  auto chosen = selectMatch(devices, [](const Device& d) { return d.name; });
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].id, 9);
  EXPECT_EQ(corekit::selectOne(devices, [](const Device& d) { return d.name; }).id, 7);
}

TEST(SelectMatch, SingleChoiceAnswers) {
  // A single choice treats numbers differently from a multiple one: 0 cancels, and any other
  // number outside the list, negative or huge, brings the question back. Text that is not one
  // number fails at once. For {"5"} the question comes twice, because the second time there is no
  // answer left, which gives the IOError.
  struct Case {
    Texts answers;
    std::optional<std::string> chosen;  // nullopt: the choice fails
    std::string failure;                // "Command", "Value" or "IO", with the text it holds
    int asked;
  } cases[] = {
      {{"2"}, "e2", "", 1},
      {{" 3 "}, "e3", "", 1},
      {{"4", "2"}, "e2", "", 2},
      {{"-1", "1"}, "e1", "", 2},
      {{"99999999999999999999", "1"}, "e1", "", 2},
      {{"0"}, std::nullopt, "Command No option selected", 1},
      {{"-0"}, std::nullopt, "Command No option selected", 1},
      {{""}, std::nullopt, "Command No option selected", 1},
      {{"  "}, std::nullopt, "Command No option selected", 1},
      {{"x"}, std::nullopt, "Value x", 1},
      {{"all"}, std::nullopt, "Value all", 1},
      {{"1 2"}, std::nullopt, "Value 1 2", 1},
      {{"KeyboardInterrupt"}, std::nullopt, "Value KeyboardInterrupt", 1},
      {{}, std::nullopt, "IO", 1},
      {{"5"}, std::nullopt, "IO", 2},
  };
  for (const auto& c : cases) {
    ScriptedTerminal term(c.answers);
    std::string what = c.answers.empty() ? "<end>" : c.answers[0];
    try {
      Texts got = selectMatch(kThree);
      // When a failure is expected but a choice comes back, "<failure>" matches no entry and the
      // comparison fails.
      EXPECT_EQ(got, Texts{c.chosen.value_or("<failure>")}) << what;
    } catch (const corekit::CommandError& e) {
      EXPECT_EQ("Command " + std::string(e.what()), c.failure) << what;
    } catch (const corekit::ValueError& e) {
      EXPECT_EQ(c.failure.rfind("Value ", 0), 0u) << what;
      EXPECT_NE(std::string(e.what()).find(c.failure.substr(6)), std::string::npos) << e.what();
    } catch (const corekit::IOError&) {
      EXPECT_EQ(c.failure, "IO") << what;
    }
    EXPECT_EQ(timesAsked(term.output(), kSingleQuestion), c.asked) << what;
    // Each question after the first must come from one notice, so there is always one notice fewer
    // than questions.
    EXPECT_EQ(timesAsked(term.output(), "Invalid index number\n"), c.asked - 1) << what;
  }
}

TEST(SelectMatch, MultipleChoiceAnswers) {
  // An empty chosen list is a success that picked nothing ("4-2"), while nullopt means that
  // selectMatch threw.
  struct Case {
    Texts answers;
    std::optional<Texts> chosen;  // nullopt: the choice fails
    std::vector<std::string> notices;
  } cases[] = {
      {{"2, 4"}, Texts{"e2", "e4"}, {}},
      {{"2..4"}, Texts{"e2", "e3", "e4"}, {}},
      {{"4-2"}, Texts{}, {}},
      {{"!1 3-4"}, Texts{"e2", "e5"}, {}},
      {{"ALL"}, kFive, {}},
      {{"6", "5"}, Texts{"e5"}, {"6 is not a valid index"}},
      {{"0-2", "7", "1"}, Texts{"e1"}, {"0 is not a valid index", "7 is not a valid index"}},
      {{"2-3-4"}, std::nullopt, {}},
      {{"KeyboardInterrupt"}, std::nullopt, {}},
      {{""}, std::nullopt, {}},
      {{}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    ScriptedTerminal term(c.answers);
    std::string what = c.answers.empty() ? "<end>" : c.answers[0];
    // Stays nullopt when the call throws. The kind of error is ignored here and checked in
    // MultipleChoiceFailureKinds.
    std::optional<Texts> got;
    try {
      got = selectMatch(kFive, multiple());
    } catch (const corekit::Error&) {
    }
    EXPECT_EQ(got, c.chosen) << what;
    std::string expected =
        "Select one or more options:\n   1 e1\n   2 e2\n   3 e3\n   4 e4\n   5 e5\n";
    expected += kMultipleQuestion;
    // After a bad index only the notice and the question are printed; the list is not shown a
    // second time.
    for (const auto& n : c.notices) expected += n + "\n" + kMultipleQuestion;
    EXPECT_EQ(term.output(), expected) << what;
  }
}

TEST(SelectMatch, MultipleChoiceFailureKinds) {
  {
    ScriptedTerminal term({""});
    EXPECT_THROW(selectMatch(kFive, multiple()), corekit::CommandError);
  }
  {
    ScriptedTerminal term({"x"});
    EXPECT_THROW(selectMatch(kFive, multiple()), corekit::ValueError);
  }
  {
    ScriptedTerminal term;
    EXPECT_THROW(selectMatch(kFive, multiple()), corekit::IOError);
  }
}

TEST(SelectionHelp, PrintsTheTopicWithAnEmptySecondLine) {
  // The great width keeps each paragraph on one line, so the searches and the count of line ends
  // do not depend on wrapping.
  ScriptedTerminal term({}, 400);
  corekit::helpSelection();
  std::string out = term.output();
  EXPECT_EQ(out.rfind("Handling Selection Lists:\n\nWhen a numbered list", 0), 0u) << out;
  EXPECT_NE(out.find("\n* Type \"all\" to select all available options.\n"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 8);
}
