/*
 * Checks how one line of text stands for a repeater: rewritten between two forms, matched to a
 * loaded repeater, and launched. The launch form ends in ":name" and the editor form starts with
 * "name: "; in both a leading "!" marks a stopped repeater. The first tests work on text and fake
 * repeaters alone. The launching tests share a fixture that sets up configuration files, a SoX
 * kind that records its launches, an action log and a scripted terminal, so they can tell what was
 * launched, in what order, and whether a question was asked.
 */
#include "editor/repeaterlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "corekit/argsplit.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/select.h"
#include "editorfakes.h"
#include "fakes.h"
#include "ondixcmd.h"

namespace {

// ---- Names moved to the front and back ------------------------------------------------

TEST(RepeaterLines, WrittenFormPutsTheNameAtTheEnd) {
  // typed is what a user may write and launchText is the form expected back. A name in front
  // counts only if a blank follows its colon, so "radio:MME" stays a plain word. In "a:b: SoX a b"
  // the first colon has no blank after it, so the name is "a:b".
  struct Case {
    std::string typed, launchText;
  };
  for (const Case& c : std::vector<Case>{
           {"radio: MME l1 mapper", "MME l1 mapper :radio"},
           {"radio:\tMME l1 mapper", "MME l1 mapper :radio"},
           {"radio:   MME l1 mapper", "MME l1 mapper :radio"},
           {"!radio: MME l1 mapper", "!MME l1 mapper :radio"},
           {"! radio: MME l1 mapper", "!MME l1 mapper :radio"},
           {"!MME l1 mapper", "!MME l1 mapper"},
           {"MME l1 mapper :radio", "MME l1 mapper :radio"},  // already in order
           {"radio:MME l1 mapper", "radio:MME l1 mapper"},    // colon then no blank
           {"radio:", "radio:"},                              // nothing after the name
           {":  SoX a b", ": SoX a b"},  // no name before the colon; blanks collapsed
           {"a:b: SoX a b", "SoX a b :a:b"},
           {"\"my desk\": SoX a b", "SoX a b \":my desk\""},
           {"SoX a b :\"my desk\"", "SoX a b \":my desk\""},
           {"SoX  'a  b' c", "SoX \"a  b\" c"},
       })
    EXPECT_EQ(ondix::canonicalLineText(c.typed), c.launchText) << c.typed;
}

// Runs of blanks between words shrink to one, while blanks that belong to a word stay. This needs
// the same view of quotes and backslashes as the splitter: in 'a  \' the backslash is an ordinary
// character, so the quote closes there and the blanks after it are separators.
TEST(RepeaterLines, CollapseBlanksKeepsTheWordsOfTheLine) {
  struct Case {
    std::string line, collapsed;
  };
  for (const Case& c : std::vector<Case>{
           {"SoX a b  vol 0.5", "SoX a b vol 0.5"},
           {"SoX\ta \t b", "SoX a b"},
           {"SoX \"Line  1\"  b", "SoX \"Line  1\" b"},
           {"SoX 'a  \\'  b", "SoX 'a  \\' b"},              // no escapes in single quotes
           {"SoX \"a \\\"  b\"  c", "SoX \"a \\\"  b\" c"},  // an escaped quote inside
           {"SoX a\\  b", "SoX a\\  b"},                     // an escaped blank, then a separator
           {"SoX a\\ \\ b", "SoX a\\ \\ b"},
           {"SoX \"a  b", "SoX \"a  b"},  // an unclosed quote keeps the rest
       }) {
    EXPECT_EQ(ondix::collapseBlanks(c.line), c.collapsed) << c.line;
    // Collapsing never changes the words a launch gets.
    try {
      // Comparing the split words holds the collapsing to the splitter's rules, whatever the
      // expected texts above say.
      EXPECT_EQ(corekit::splitArgs(ondix::collapseBlanks(c.line)), corekit::splitArgs(c.line))
          << c.line;
    } catch (const corekit::ValueError&) {
      // The line with an unclosed quote has no words to compare, so its collapsed form has to be
      // refused as well.
      EXPECT_THROW(corekit::splitArgs(ondix::collapseBlanks(c.line)), corekit::ValueError);
    }
  }
}

// Moves the name to the front and back again. The texts are already in canonical form, with single
// blanks and double quotes, since otherwise the result could not equal the input.
TEST(RepeaterLines, NamesMovedToTheFrontComeBackUnchanged) {
  for (const std::string text :
       {"MME l1 mapper :radio", "SoX \"Line 1 (Virtual Audio Cable)\" -d vol 2 :desk",
        "KS v1 v2 /BufferMs:50 :k", "SoX a b", "SoX a b \":my desk\""}) {
    std::string front =
        ondix::writeLaunchLine(ondix::parseLaunchLine(text), ondix::NamePlace::Front);
    EXPECT_EQ(ondix::canonicalLineText(front), text);
  }
}

TEST(RepeaterLines, EditorLineShowsStoppedRepeatersWithBang) {
  fakes::FakeRegistry reg;
  auto running = reg.addVac({.name = "radio"});
  // Without a name the line has no "name: " part, so the bang stands directly before the type
  // word.
  auto stopped = reg.addVac({.name = "", .status = "Stopped"});
  auto sox = reg.addSox({.name = "desk", .rawIn = "-d", .rawOut = "out.wav"});
  EXPECT_EQ(ondix::editorLine(*running),
            "radio: MME \"Line 1 (Virtual Audio Cable)\" \"Microsoft Sound Mapper\"");
  EXPECT_EQ(ondix::editorLine(*stopped),
            "!MME \"Line 1 (Virtual Audio Cable)\" \"Microsoft Sound Mapper\"");
  EXPECT_EQ(ondix::editorLine(*sox), "desk: SoX -d out.wav");
}

TEST(RepeaterLines, EditorLinesCleanUpAndMoveNamesBack) {
  // The text mixes the line ends CRLF, lone CR and LF. A line starting with "+" continues the one
  // before it, joined by one blank whether or not a blank follows the plus. A comment sign inside
  // a word, as in "a;b", is kept.
  std::string text =
      "# header\n"
      "; another comment\n"
      "\n"
      "  radio: MME l1 mapper   # trailing comment\r\n"
      "!SoX a b\r"
      "+ vol 2\n"
      "+vol 3 ;note\n"
      "SoX a;b c\n";
  EXPECT_EQ(
      ondix::editorLines(text),
      (std::vector<std::string>{"MME l1 mapper :radio", "!SoX a b vol 2 vol 3", "SoX a;b c"}));
  EXPECT_TRUE(ondix::editorLines("# only comments\n\n   \n").empty());
  // A continuation with no line before it is an error, not a line of its own.
  EXPECT_THROW(ondix::editorLines("+ vol 2\nSoX a b\n"), corekit::ValueError);
}

// ---- Finding the repeater of a line ---------------------------------------------------

TEST(RepeaterLines, FindRepeaterIgnoresBlanksAndTabs) {
  fakes::FakeRegistry reg;
  auto first = reg.addVac({.name = "radio", .rawIn = "l1", .rawOut = "mapper"});
  // Equal to the first in name and devices, so just the order in the loaded list can decide
  // between them.
  auto twin = reg.addVac({.name = "radio", .rawIn = "l1", .rawOut = "mapper"});
  auto other = reg.addSox({.rawIn = "a", .rawOut = "b"});
  auto loaded = reg.registry.findAll();
  struct Case {
    // The line is compared by its words, so spacing, quoting and the place of the name do not
    // matter. Leaving the name out does: "MME l1 mapper" finds nothing although two repeaters have
    // those devices.
    std::string line;
    ondix::RepeaterPtr found;
  };
  for (const Case& c : std::vector<Case>{
           {"MME l1 mapper :radio", first},  // the first of two equal ones
           {"  MME\tl1   mapper :radio\t", first},
           {"radio: MME 'l1' \"mapper\"", first},  // the same words, spelt otherwise
           {"MMEl1mapper:radio", nullptr},         // other words
           {"SoX a b", other},
           {"SoX a c", nullptr},
           {"MME l1 mapper", nullptr},       // the name is part of the line
           {"mme l1 mapper :radio", first},  // the type word in any case
       })
    EXPECT_EQ(ondix::findRepeaterOfLine(c.line, loaded), c.found) << c.line;
  // A blank line is refused with an error instead of giving null, which would read as a repeater
  // that is not loaded.
  for (const char* blank : {"", "  ", "\t"}) {
    try {
      ondix::findRepeaterOfLine(blank, loaded);
      ADD_FAILURE() << "no failure for '" << blank << "'";
    } catch (const corekit::ValueError& e) {
      EXPECT_STREQ(e.what(), "An empty line names no repeater");
    }
  }
}

// A repeater whose launch text cannot be produced.
class BrokenRepeater : public fakes::FakeRepeater {
 public:
  using FakeRepeater::FakeRepeater;
  std::string userCommand() const override {
    throw corekit::ValueError(
        "Cannot read the command line of the VAC repeater hall: its "
        "window belongs to no process");
  }
};

// A repeater whose launch text has a double blank, as SoX repeaters with effects have.
class SpacedRepeater : public fakes::FakeRepeater {
 public:
  using FakeRepeater::FakeRepeater;
  // The double blank lies between "b" and "vol".
  std::string userCommand() const override { return "SoX a b  vol 0.5 :desk"; }
};

TEST(RepeaterLines, EditorLineCollapsesBlanks) {
  fakes::FakeKind kind("SoXRepeater", {"SoX"});
  SpacedRepeater r(kind, fakes::FakeSpec{}, fakes::Supports::AllActions, fakes::Translation::Kind,
                   nullptr);
  // The name moves to the front and the double blank shrinks in the same step.
  EXPECT_EQ(ondix::editorLine(r), "desk: SoX a b vol 0.5");
}

TEST(RepeaterLines, FindRepeaterStopsAtALaunchTextThatFails) {
  fakes::FakeKind kind("VACRepeater", {"MME"});
  std::vector<ondix::RepeaterPtr> loaded = {std::make_shared<BrokenRepeater>(
      kind, fakes::FakeSpec{}, fakes::Supports::AllActions, fakes::Translation::Kind, nullptr)};
  // The error passes through to the caller. Skipping the repeater would report the line as not
  // loaded when that could not be determined.
  EXPECT_THROW(ondix::findRepeaterOfLine("MME a b", loaded), corekit::ValueError);
}

// ---- Launching a line -------------------------------------------------------------------

class LaunchLineTest : public ::testing::Test {
 protected:
  // Runs anew for each test, after the members are built, so the scoped registry is already in
  // place. The defaults file gives SoX an option, --buffer, whose presence in a launch shows that
  // defaults were added.
  LaunchLineTest() {
    exe = dir.write("app/ondix", "");
    dir.write("app/ondix_defaults.ini", "[DefaultSoXOptions]\nall = --buffer 1024\n");
    dir.write("app/ondix.ini", "");
    corekit::conf().init({exe, ""});
    registry.registerClass(sox);
    // The registry and the fixture share this object, so settings made after registering it, here
    // or in a test, still take effect.
    sox->log = &log;
    sox->store = std::make_shared<fakes::FakeKind>("SoXRepeater", std::vector<std::string>{"SoX"});
    // Two sources match "mic" and one destination matches "speakers", so just the source of "SoX
    // mic speakers" is ambiguous.
    sox->ins = {"Mic A", "Mic B"};
    sox->outs = {"Speakers"};
  }
  // Looks for an exact word among the arguments of launch i. An index past the recorded launches
  // throws instead of reading out of range.
  bool launchedWith(size_t i, const std::string& word) const {
    const auto& a = sox->launches.at(i).arguments;
    return std::find(a.begin(), a.end(), word) != a.end();
  }

  fakes::TempFolder dir;
  std::string exe;
  std::shared_ptr<editorfakes::ListingSoXKind> sox =
      std::make_shared<editorfakes::ListingSoXKind>();
  fakes::ActionLog log;
  ondix::RepeaterRegistry registry;
  // Declared after the registry it refers to, so it is destroyed before it.
  ondix::ScopedRegistry scope{registry};
  fakes::ScriptedTerminal term{{"1"}};  // an answer, should anything ask
};

TEST_F(LaunchLineTest, LeavesOutDefaultsAndRestoresTheSwitch) {
  ondix::OndixCmd cmd(corekit::conf());
  // Both values are tried, so putting back a fixed value instead of the earlier one would fail.
  for (auto before : {ondix::IncludeDefaults::Yes, ondix::IncludeDefaults::No}) {
    cmd.launchDefaults = before;
    ondix::launchLine(cmd, "SoX in.wav out.wav");
    EXPECT_EQ(cmd.launchDefaults, before);
  }
  cmd.launchDefaults = ondix::IncludeDefaults::Yes;
  // The switch has to be restored when the launch throws too, or later launches with the same
  // command object would leave out their defaults.
  sox->failLaunch = true;
  EXPECT_THROW(ondix::launchLine(cmd, "SoX in.wav out.wav"), corekit::ValueError);
  EXPECT_EQ(cmd.launchDefaults, ondix::IncludeDefaults::Yes);
  // The failed attempt is recorded as well, which makes three launches, and none of them got the
  // default option.
  ASSERT_EQ(sox->launches.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(launchedWith(i, "--buffer")) << i;
}

TEST_F(LaunchLineTest, FailsInsteadOfAskingAmongDevices) {
  ondix::OndixCmd cmd(corekit::conf());
  try {
    // Questions are not allowed unless the caller says so, so the two matching sources become an
    // error that names both.
    ondix::launchLine(cmd, "SoX mic speakers");
    ADD_FAILURE() << "the launch asked or went on";
  } catch (const corekit::CommandError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("would need a choice among \"Mic A\", \"Mic B\""), std::string::npos)
        << text;
  }
  EXPECT_TRUE(sox->launches.empty());
  EXPECT_EQ(term.output().find("Selection"), std::string::npos) << term.output();
  // The ban on questions has to end with the call even when it leaves by an exception.
  EXPECT_FALSE(corekit::NoQuestions::active());
  // Where questions are allowed, the same line asks and takes the answer.
  ondix::launchLine(cmd, "SoX mic speakers", ondix::Questions::Allowed);
  ASSERT_EQ(sox->launches.size(), 1u);
  // The scripted answer "1" picks the first of the two.
  EXPECT_EQ(sox->launches[0].source, "Mic A");
}

TEST_F(LaunchLineTest, BangLaunchesThenStopsTheNewRepeater) {
  ondix::OndixCmd cmd(corekit::conf());
  ondix::launchLine(cmd, "!SoX in.wav out.wav :take");
  ASSERT_EQ(sox->launches.size(), 1u);
  EXPECT_EQ(sox->launches[0].name, "take");
  // The whole log is compared, so the order counts and an extra action would fail: the repeater is
  // launched first and then stopped by its name.
  EXPECT_EQ(log, (fakes::ActionLog{"launch in.wav>out.wav take", "setRunning 0 take"}));
}

TEST_F(LaunchLineTest, BangLineWhoseRepeaterIsNotFoundAfterItsLaunch) {
  ondix::OndixCmd cmd(corekit::conf());
  // The launch succeeds but the new repeater does not show up in the listing, so there is nothing
  // to stop.
  sox->listsLaunched = false;
  try {
    ondix::launchLine(cmd, "! SoX in.wav out.wav");
    ADD_FAILURE() << "no failure";
  } catch (const corekit::ValueError& e) {
    // The message quotes the line without its bang and the blank after it.
    EXPECT_STREQ(e.what(), "No repeaters matched 'SoX in.wav out.wav'");
  }
  // The launch is not undone by the failure, so it still counts. A bang with nothing after it
  // fails before launching, and the count stays at one.
  ASSERT_EQ(sox->launches.size(), 1u);
  EXPECT_THROW(ondix::launchLine(cmd, "!"), corekit::ValueError);
  EXPECT_EQ(sox->launches.size(), 1u);
}

TEST_F(LaunchLineTest, UnclosedQuoteFailsThatLineOnly) {
  ondix::OndixCmd cmd(corekit::conf());
  // The line fails before anything is launched, and the same command object can run the next one.
  // The single recorded launch is that of the second line.
  EXPECT_THROW(ondix::launchLine(cmd, "SoX \"in.wav out.wav"), corekit::ValueError);
  ondix::launchLine(cmd, "SoX in.wav out.wav");
  EXPECT_EQ(sox->launches.size(), 1u);
}

}  // namespace
