/*
 * Checks two guards that work by scope and change what the rest of the program may do with the
 * terminal. While a NoQuestions exists, a selection that would have to ask throws instead; while a
 * HeldOutput exists, output is stored and input gives no answer. In both cases the scripted
 * terminal underneath must stay untouched until the guard ends or releases.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "corekit/errors.h"
#include "corekit/heldoutput.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "fakes.h"

namespace {

// ---- Selections that may not ask ------------------------------------------------------

TEST(NoQuestions, ASelectionThatWouldAskFailsNamingTheCandidates) {
  // These answers must remain unused while the guard exists, so that the selection after it can
  // still read a "1".
  fakes::ScriptedTerminal term({"1", "1"});
  corekit::SelectOptions opts;
  opts.prompt = "Select the WaveIn Device";
  {
    corekit::NoQuestions outer;
    corekit::NoQuestions inner;  // they nest
  }
  {
    corekit::NoQuestions guard;
    try {
      corekit::selectIndexes({"Mic B", "Mic A"}, opts);
      ADD_FAILURE() << "the selection asked";
    } catch (const corekit::CommandError& e) {
      // The candidates are named in sorted order, not in the order passed in.
      EXPECT_STREQ(e.what(),
                   "This would need a choice among \"Mic A\", \"Mic B\" (Select the WaveIn "
                   "Device), and no question can be asked here");
    }
    // One candidate needs no question, unless the caller wants one asked all the same.
    EXPECT_EQ(corekit::selectIndexes({"Mic A"}, opts), (std::vector<size_t>{0}));
    opts.askOnSingle = corekit::AskOnSingle::Yes;
    EXPECT_THROW(corekit::selectIndexes({"Mic A"}, opts), corekit::CommandError);
    opts.askOnSingle = corekit::AskOnSingle::No;
    EXPECT_EQ(term.output(), "") << "nothing is listed or asked";
  }
  // Checked after two nested guards and a guard under which selections threw, so every one of them
  // has been taken back.
  EXPECT_FALSE(corekit::NoQuestions::active());
  // Answer 1 means the first line of the sorted list, "Mic A", but the result is the position in
  // the caller's list, which is 1.
  EXPECT_EQ(corekit::selectIndexes({"Mic B", "Mic A"}, opts), (std::vector<size_t>{1}));
}

// ---- Output held while another program holds the terminal --------------------------

TEST(HeldOutput, KeepsMessagesAndErrorLinesInOrderUntilReleased) {
  fakes::ScriptedTerminal term;
  {
    corekit::HeldOutput hold;
    corekit::msg("first");
    corekit::terminal().err() << "an error line\n";
    // Joining at once fixes the order, and shows that messages from other threads are held as
    // well.
    std::thread other([] { corekit::msg("from a thread"); });
    other.join();
    EXPECT_EQ(term.output(), "");
    EXPECT_EQ(term.errors(), "");
    hold.release();
    EXPECT_EQ(term.output(), "first\nan error line\nfrom a thread\n");
    corekit::msg("after");
    hold.release();  // a second release does nothing
  }
  // Ending the hold after a release must not write the stored text again.
  EXPECT_EQ(term.output(), "first\nan error line\nfrom a thread\nafter\n");
}

TEST(HeldOutput, ReleasesWhenItEndsAndAsksNothing) {
  fakes::ScriptedTerminal term({"an answer"});
  {
    corekit::HeldOutput hold;
    corekit::msg("held");
    // Neither is the prompt shown nor the scripted answer consumed, as the two checks after the
    // block confirm.
    EXPECT_EQ(corekit::input("question? "), std::nullopt);
  }
  EXPECT_EQ(term.output(), "held\n");
  EXPECT_EQ(corekit::input(), "an answer");
}

// Four words take 18 columns and a fifth would need 23. The text is 27 columns long, so it would
// stay on one line at the usual 79.
TEST(HeldOutput, WrapsToTheWidthOfTheTerminalItStandsFor) {
  fakes::ScriptedTerminal term({}, 20);
  {
    corekit::HeldOutput hold;
    corekit::msg("one two three four five six");
  }
  EXPECT_EQ(term.output(), "one two three four\n   five six\n");
}

}  // namespace
