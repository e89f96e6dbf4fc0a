/*
 * Drives the control pad against fake repeaters: a test loads some into a registry, builds a pad
 * from them, passes update() an edited text and checks the action log, the terminal output or the
 * applied and failed counts. The pad works from the repeaters given to its constructor, so a test
 * loads them before it builds the pad. In the edited text a missing line asks for a close, a new
 * line for a launch, and a "!" added or removed for a stop or a start. Both fake kinds write to
 * one log, so a single list shows the order of actions across them.
 */
#include "editor/repeatercontrolpad.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "corekit/conf.h"
#include "corekit/errors.h"
#include "editorfakes.h"
#include "fakes.h"
#include "ondixcmd.h"

namespace {

using fakes::ActionLog;
using fakes::FakeSpec;

// Loaded fake repeaters of a window-like kind (all actions) and a recording SoX kind
// whose launches become loaded repeaters, a configuration, and a captured terminal.
class RepeaterPadTest : public ::testing::Test {
 protected:
  // The member initializers have run before this body, so cmd was built on corekit::conf() before
  // init() fills it, and scope on the registry while it had no kinds. The --buffer default written
  // here is the one that LaunchesLeaveOutDefaultsAndKeepTheSwitch looks for in the launch
  // arguments.
  RepeaterPadTest() {
    exe = dir.write("app/ondix", "");
    dir.write("app/ondix_defaults.ini", "[DefaultSoXOptions]\nall = --buffer 1024\n");
    dir.write("app/ondix.ini", "");
    corekit::conf().init({exe, ""});
    registry.registerClass(vac);
    registry.registerClass(sox);
    // Launches must land in the same log as the actions of the loaded repeaters, or their relative
    // order could not be compared.
    sox->log = &log;
  }
  std::shared_ptr<fakes::FakeRepeater> addVac(FakeSpec spec) { return vac->add(spec, &log); }
  // Adds to whichever store sox holds at the time of the call, so a test that replaces the store
  // must do so before it loads anything here.
  std::shared_ptr<fakes::FakeRepeater> addSox(FakeSpec spec) {
    spec.type = "SoX";
    return sox->store->add(spec, &log);
  }
  // The lines of the pad text after the header, without empty ones.
  static std::vector<std::string> bodyLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      // A last line without a newline gives npos; substr then clamps to the end of the text and
      // start jumps to the size, which ends the loop. So "a\n\n#x\nb" gives "a" and "b".
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line[0] != '#') lines.push_back(line);
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }
  // The output with the dated heading replaced by "Update:".
  std::string output() const {
    // The match runs to the last colon before the newline, so the colons of a time of day within
    // the heading do not cut it short.
    return std::regex_replace(term.output(), std::regex("Update [^\n]*:\n"), "Update:\n");
  }

  fakes::TempFolder dir;
  std::string exe;
  // Declared before the kinds and the registry, which makes it outlive them: members are destroyed
  // in reverse order, and the fakes hold this log's address.
  ActionLog log;
  std::shared_ptr<fakes::FakeKind> vac =
      std::make_shared<fakes::FakeKind>("VACRepeater", std::vector<std::string>{"MME", "KS"});
  std::shared_ptr<editorfakes::ListingSoXKind> sox =
      std::make_shared<editorfakes::ListingSoXKind>();
  ondix::RepeaterRegistry registry;
  // Destroyed before the registry it was built on. Tests that want a fresh registry assign into
  // the same object instead of making another, so whatever scope refers to stays in place.
  ondix::ScopedRegistry scope{registry};
  fakes::ScriptedTerminal term;
  ondix::OndixCmd cmd{corekit::conf()};
};

TEST_F(RepeaterPadTest, BuildsTheTextFromTheRepeatersInOrder) {
  // The repeater lines are joined by newlines between one leading newline and two trailing ones,
  // so an empty list leaves three newlines in a row.
  EXPECT_EQ(ondix::RepeaterControlPad::buildText({}),
            std::string(ondix::RepeaterControlPad::headerText) + "\n\n\n");
  auto a = addVac({.name = "radio", .rawIn = "l1", .rawOut = "mapper"});
  auto b = addVac({.status = "Stopped", .rawIn = "l2", .rawOut = "mapper"});
  auto c = addSox({.rawIn = "in.wav", .rawOut = "out.wav"});
  // Lines keep the order of the argument, not of the kinds. A name goes in front with a colon, an
  // unnamed repeater starts with its type, and a stopped one gets a leading "!".
  EXPECT_EQ(ondix::RepeaterControlPad::buildText({a, b, c}),
            std::string(ondix::RepeaterControlPad::headerText) +
                "\nradio: MME l1 mapper\n!MME l2 mapper\nSoX in.wav out.wav\n\n");
}

TEST_F(RepeaterPadTest, PairsStopAndStartRequests) {
  struct Case {
    std::string name;
    std::vector<FakeSpec> loaded;
    std::vector<std::string> before, after;  // the editor's repeater lines
    // The expected log, in the order the actions are carried out, which need not be the order of
    // the edited lines.
    ActionLog actions;
    std::vector<std::string> messages;  // update messages in order
  };
  FakeSpec radio{.name = "radio", .rawIn = "l1", .rawOut = "mapper"};
  FakeSpec hall{.name = "hall", .rawIn = "l2", .rawOut = "mapper"};
  FakeSpec stoppedHall{.name = "hall", .status = "Stopped", .rawIn = "l2", .rawOut = "mapper"};
  // In the third case the edited text has hall first and radio second, yet radio is stopped before
  // hall is started. In the fourth, radio only gained a "!" and so is stopped, not closed and
  // launched again; hall's line is gone and it closes last, after the new SoX line was launched.
  for (const Case& c : std::vector<Case>{
           {"stop",
            {radio},
            {"radio: MME l1 mapper"},
            {"!radio: MME l1 mapper"},
            {"setRunning 0 radio"},
            {"Stopping MME l1 mapper :radio"}},
           {"start",
            {stoppedHall},
            {"!hall: MME l2 mapper"},
            {"hall: MME l2 mapper"},
            {"setRunning 1 hall"},
            {"Starting MME l2 mapper :hall"}},
           {"both, each paired with its own line",
            {radio, stoppedHall},
            {"radio: MME l1 mapper", "!hall: MME l2 mapper"},
            {"hall: MME l2 mapper", "!radio: MME l1 mapper"},
            {"setRunning 0 radio", "setRunning 1 hall"},
            {"Stopping MME l1 mapper :radio", "Starting MME l2 mapper :hall"}},
           {"a pair among a close and a launch, handled first",
            {radio, hall},
            {"radio: MME l1 mapper", "hall: MME l2 mapper"},
            {"!radio: MME l1 mapper", "SoX in.wav out.wav :new"},
            {"setRunning 0 radio", "launch in.wav>out.wav new", "close hall"},
            {"Stopping MME l1 mapper :radio", "Running SoX in.wav out.wav :new",
             "Closing MME l2 mapper :hall"}},
           {"typed with the name at the end and other spacing",
            {radio},
            {"radio: MME l1 mapper"},
            {"!  MME   l1 mapper :radio"},
            {"setRunning 0 radio"},
            {"Stopping MME l1 mapper :radio"}},
       }) {
    SCOPED_TRACE(c.name);
    log.clear();
    term.clearOutput();
    // Each case needs new stores, or repeaters loaded or launched by the case before would turn up
    // in findAll(). The new vac has to exist before it is registered, while sox stays the same
    // object, so its store can be swapped after the registration.
    vac = std::make_shared<fakes::FakeKind>("VACRepeater", std::vector<std::string>{"MME", "KS"});
    registry = ondix::RepeaterRegistry();
    registry.registerClass(vac);
    registry.registerClass(sox);
    sox->store = std::make_shared<fakes::FakeKind>("SoXRepeater", std::vector<std::string>{"SoX"});
    for (const auto& spec : c.loaded) addVac(spec);
    ondix::RepeaterControlPad pad(cmd, registry.findAll());
    EXPECT_EQ(bodyLines(pad.text()), c.before);
    std::string edited = std::string(ondix::RepeaterControlPad::headerText) + "\n";
    for (const auto& line : c.after) edited += line + "\n";
    pad.update(edited);
    EXPECT_EQ(log, c.actions);
    std::string expected = "Update:\n";
    for (const auto& m : c.messages) expected += "   " + m + "\n";
    // The whole output is compared, so an unexpected error line fails the case as well as a
    // missing message.
    EXPECT_EQ(output(), expected);
    // Holds because each request in these cases leaves exactly one log entry.
    EXPECT_EQ(pad.result().applied, static_cast<int>(c.actions.size()));
    EXPECT_EQ(pad.result().failed, 0);
  }
}

TEST_F(RepeaterPadTest, AFailedStopIsReportedAndTheOtherLinesGoOn) {
  addSox({.name = "desk", .rawIn = "a", .rawOut = "b"});
  addVac({.name = "radio", .rawIn = "l1", .rawOut = "mapper"});
  ondix::RepeaterControlPad pad(cmd, registry.findAll());
  // SoX repeaters cannot stop; a line that matches nothing cannot start.
  pad.update(std::string(ondix::RepeaterControlPad::headerText) +
             "!radio: MME l1 mapper\n!desk: SoX a b\n");
  // The refused stop of desk leaves no entry of its own; only the counts and the message show that
  // it was tried.
  EXPECT_EQ(log, (ActionLog{"setRunning 0 radio"}));
  EXPECT_NE(term.output().find("Cannot start or stop desk: SoX repeaters run until they are "
                               "closed"),
            std::string::npos)
      << term.output();
  EXPECT_EQ(pad.result().applied, 1);
  EXPECT_EQ(pad.result().failed, 1);
}

TEST_F(RepeaterPadTest, ClosingALineThatMatchesNothingFailsThatLineOnly) {
  auto radio = addVac({.name = "radio", .rawIn = "l1", .rawOut = "mapper"});
  ondix::RepeaterControlPad pad(cmd, registry.findAll());
  radio->close();  // closed behind the pad's back: its line matches nothing any more
  // The close above went to the same log; clearing it leaves only what update() does.
  log.clear();
  pad.update(std::string(ondix::RepeaterControlPad::headerText) + "SoX in.wav out.wav\n");
  // Both streams are joined so that the check does not depend on which of them carries the
  // message.
  std::string all = term.output() + term.errors();
  EXPECT_NE(all.find("No repeaters matched 'MME l1 mapper :radio'"), std::string::npos) << all;
  // The entry ends in a space because the launched line has no name to put after it.
  EXPECT_EQ(log, (ActionLog{"launch in.wav>out.wav "}));
  EXPECT_EQ(pad.result().failed, 1);
  EXPECT_EQ(pad.result().applied, 1);
}

TEST_F(RepeaterPadTest, ClosesAskEveryRepeaterBeforeAwaitingAnyAndFailuresStayWithTheirLines) {
  using fakes::Closing;
  addVac({.name = "a", .rawIn = "l1", .rawOut = "mapper", .closing = Closing::TwoSteps});
  addVac({.name = "b", .rawIn = "l2", .rawOut = "mapper", .closing = Closing::RequestFails});
  addVac({.name = "c", .rawIn = "l3", .rawOut = "mapper", .closing = Closing::FinishFails});
  addVac({.name = "d", .rawIn = "l4", .rawOut = "mapper"});  // closes whole
  addVac({.name = "keep", .rawIn = "l5", .rawOut = "mapper", .closing = Closing::TwoSteps});
  ondix::RepeaterControlPad pad(cmd, registry.findAll());
  pad.update(std::string(ondix::RepeaterControlPad::headerText) + "keep: MME l5 mapper\n");
  // The requests to a, b and c go out before the first finish, so slow closes can overlap. b
  // failed at its request and gets no finish, d closes in a single step after the others, and
  // keep, whose line is still in the text, is not touched.
  EXPECT_EQ(log, (ActionLog{"requestClose a", "requestClose b", "requestClose c", "finishClose a",
                            "finishClose c", "close d"}));
  // The closes are announced before the failures are told, and each failure repeats its own line,
  // so it can be matched to its repeater.
  EXPECT_EQ(output(),
            "Update:\n"
            "   Closing MME l1 mapper :a\n"
            "   Closing MME l2 mapper :b\n"
            "   Closing MME l3 mapper :c\n"
            "   Closing MME l4 mapper :d\n"
            "Cannot close MME l2 mapper :b: requestClose failed\n"
            "Cannot close MME l3 mapper :c: finishClose failed\n");
  // a and d closed; b and c failed.
  EXPECT_EQ(pad.result().applied, 2);
  EXPECT_EQ(pad.result().failed, 2);
}

TEST_F(RepeaterPadTest, TwoLinesOfOneTextCloseTwoRepeaters) {
  addVac({.rawIn = "l1", .rawOut = "mapper", .closing = fakes::Closing::TwoSteps});
  addVac({.rawIn = "l1", .rawOut = "mapper", .closing = fakes::Closing::TwoSteps});
  ondix::RepeaterControlPad pad(cmd, registry.findAll());
  // The header alone removes both lines. Their texts are equal, so each text matches two
  // repeaters; each line must still account for one close, giving 2 applied.
  pad.update(std::string(ondix::RepeaterControlPad::headerText));
  EXPECT_TRUE(registry.findAll().empty()) << term.output();
  EXPECT_EQ(pad.result().applied, 2);
}

TEST_F(RepeaterPadTest, LaunchesStartEveryLineThenCheckAllTogether) {
  sox->defersChecks = true;
  sox->failingCheck = "b";
  ondix::RepeaterControlPad pad(cmd, registry.findAll());
  // The registry is empty and the pad's text ends in newlines, so the added text starts on a line
  // of its own.
  pad.update(pad.text() +
             "a: SoX in.wav a.wav\n"
             "b: SoX in.wav b.wav\n"
             "SoX in.wav 'unclosed :u\n"  // fails at once, before any check
             "c: SoX in.wav c.wav\n");
  // The line with the unclosed quote leaves no launch entry and does not keep c from being
  // launched. The failing check of b likewise does not keep c from being checked.
  EXPECT_EQ(log, (ActionLog{"launch in.wav>a.wav a", "launch in.wav>b.wav b",
                            "launch in.wav>c.wav c", "check a", "check b", "check c"}));
  std::string out = output();
  EXPECT_NE(out.find("   Running SoX in.wav c.wav :c\n"
                     "Cannot run SoX in.wav b.wav :b: SoX process run failure\n"),
            std::string::npos)
      << out;
  // a and c were confirmed; b failed its check and the unclosed line failed to launch.
  EXPECT_EQ(pad.result().applied, 2);
  EXPECT_EQ(pad.result().failed, 2);
  // Only what was confirmed is saved under its name.
  const corekit::IniSection* saved = corekit::conf().merged().section("Repeaters");
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->section("a"));
  EXPECT_FALSE(saved->section("b"));
  EXPECT_TRUE(saved->section("c"));
}

TEST_F(RepeaterPadTest, CtrlCWhileLaunchesAreCheckedIsNoLinesFailure) {
  sox->defersChecks = true;
  sox->interruptedCheck = "a";
  ondix::RepeaterControlPad pad(cmd, registry.findAll());
  // The interrupt has to leave update() instead of being caught as the failure of a line, and
  // result() must still be readable afterwards.
  EXPECT_THROW(pad.update(pad.text() + "a: SoX in.wav a.wav\nb: SoX in.wav b.wav\n"),
               corekit::KeyboardInterrupt);
  EXPECT_EQ(pad.result().failed, 0);
}

TEST_F(RepeaterPadTest, LaunchesLeaveOutDefaultsAndKeepTheSwitch) {
  for (auto before : {ondix::IncludeDefaults::Yes, ondix::IncludeDefaults::No}) {
    cmd.launchDefaults = before;
    ondix::RepeaterControlPad pad(cmd, registry.findAll());
    // The switch value makes the file name differ between the passes: the first launch is still
    // loaded in the second, where the same text would repeat its line.
    pad.update(pad.text() + "SoX in.wav out" + std::to_string(static_cast<int>(before)) + ".wav\n");
    // The launch leaves out defaults whatever the switch says, so the value found before must be
    // put back.
    EXPECT_EQ(cmd.launchDefaults, before);
  }
  ASSERT_EQ(sox->launches.size(), 2u);
  for (const auto& l : sox->launches)
    EXPECT_EQ(std::count(l.arguments.begin(), l.arguments.end(), "--buffer"), 0);
}

// A new line runs beside the old ones until they close, unless it takes over a name or a
// device of a line that closes: then it waits for the close.
TEST_F(RepeaterPadTest, LaunchesLinesApartBeforeTheClosesAndTheOthersAfter) {
  struct Case {
    std::string name;
    std::vector<std::string> after;  // the lines besides radio's, which stays
    ActionLog actions;
  };
  // hall runs from a.wav to b.wav. "c.wav d.wav" shares neither name nor endpoint with it and
  // starts first; A.WAV equals a.wav without regard to case, so that line waits. In the last case
  // the close falls between the two launches, because only "e.wav b.wav" needs what hall holds.
  for (const Case& c : std::vector<Case>{
           {"apart: launched first", {"SoX c.wav d.wav"}, {"launch c.wav>d.wav ", "close hall"}},
           {"an endpoint of the closed line, in another letter case",
            {"SoX A.WAV d.wav"},
            {"close hall", "launch A.WAV>d.wav "}},
           {"the name of the closed line",
            {"hall: SoX c.wav d.wav"},
            {"close hall", "launch c.wav>d.wav hall"}},
           {"one of each",
            {"SoX c.wav d.wav", "SoX e.wav b.wav"},
            {"launch c.wav>d.wav ", "close hall", "launch e.wav>b.wav "}},
       }) {
    SCOPED_TRACE(c.name);
    log.clear();
    sox->store = std::make_shared<fakes::FakeKind>("SoXRepeater", std::vector<std::string>{"SoX"},
                                                   fakes::Supports::CloseOnly);
    addSox({.name = "hall", .rawIn = "a.wav", .rawOut = "b.wav"});
    vac = std::make_shared<fakes::FakeKind>("VACRepeater", std::vector<std::string>{"MME", "KS"});
    registry = ondix::RepeaterRegistry();
    registry.registerClass(vac);
    registry.registerClass(sox);
    addVac({.name = "radio", .rawIn = "l1", .rawOut = "speakers"});
    ondix::RepeaterControlPad pad(cmd, registry.findAll());
    // radio's line is kept as it was, so no action on radio may appear in the log.
    std::string edited =
        std::string(ondix::RepeaterControlPad::headerText) + "radio: MME l1 speakers\n";
    for (const auto& line : c.after) edited += line + "\n";
    pad.update(edited);
    EXPECT_EQ(log, c.actions);
    EXPECT_EQ(pad.result().failed, 0) << term.output();
  }
}

// A line is not launched under a name that a loaded repeater keeps: one whose close failed,
// or one the pad's text did not know of (another Ondix launched it since).
TEST_F(RepeaterPadTest, ANameThatStaysLoadedIsNotLaunchedAgain) {
  auto hall = addVac({.name = "hall", .rawIn = "l2", .rawOut = "mapper"});
  // hall is in the registry but not in the pad's list. It is not closed, since no line of it was
  // removed, yet its name still blocks the launch, even though the new line is of another kind.
  ondix::RepeaterControlPad pad(cmd, {});
  pad.update(std::string(ondix::RepeaterControlPad::headerText) + "hall: SoX c.wav d.wav\n");
  EXPECT_EQ(log, ActionLog{});
  EXPECT_EQ(pad.result().failed, 1);
  EXPECT_NE(output().find("a repeater named hall is loaded already (MME l2 mapper :hall)"),
            std::string::npos)
      << output();
}

TEST_F(RepeaterPadTest, BangOnANewLineLaunchesThenStops) {
  // A kind whose repeaters can stop, so that the stop is seen.
  sox->store = std::make_shared<fakes::FakeKind>("SoXRepeater", std::vector<std::string>{"SoX"});
  ondix::RepeaterControlPad pad(cmd, registry.findAll());
  pad.update(pad.text() + "!new: SoX in.wav out.wav\n");
  // One line leads to two actions: the stop is sent to the repeater that the launch has just made.
  EXPECT_EQ(log, (ActionLog{"launch in.wav>out.wav new", "setRunning 0 new"}));
  EXPECT_NE(output().find("   Running and stopping SoX in.wav out.wav :new\n"), std::string::npos)
      << output();
}

TEST_F(RepeaterPadTest, DryRunAnnouncesAndDoesNothing) {
  addVac({.name = "radio", .rawIn = "l1", .rawOut = "mapper"});
  addVac({.name = "hall", .rawIn = "l2", .rawOut = "mapper"});
  ondix::RepeaterControlPad pad(cmd, registry.findAll(), ondix::ApplyMode::DryRun);
  pad.update(std::string(ondix::RepeaterControlPad::headerText) +
             "!radio: MME l1 mapper\nSoX in.wav out.wav\n!x: SoX a b\n");
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty log.
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_TRUE(sox->launches.empty());
  // The announcements follow the order a real run would take for these lines: the stop, the
  // launches in text order, then the close.
  EXPECT_EQ(output(),
            "Dry run, nothing is changed:\n"
            "   Would stop MME l1 mapper :radio\n"
            "   Would run SoX in.wav out.wav\n"
            "   Would run and stop SoX a b :x\n"
            "   Would close MME l2 mapper :hall\n");
  // In a dry run each announced line counts as applied: one stop, two launches and one close.
  EXPECT_EQ(pad.result().applied, 4);
}

TEST_F(RepeaterPadTest, AsctimeForm) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  // A negative value lets mktime decide whether summer time applies. mktime reads the fields as
  // local time, so the expected text does not depend on the machine's time zone as long as the
  // text is local too.
  t.tm_isdst = -1;
  std::time_t when = std::mktime(&t);
  // A day of one digit is padded with a space, not a zero, which gives the two spaces before the
  // 5.
  EXPECT_EQ(ondix::asctimeText(when), "Sat Dec  5 09:05:03 2026");
}

}  // namespace
