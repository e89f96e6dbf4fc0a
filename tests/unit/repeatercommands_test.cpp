/*
 * Runs the listing and the commands that act on repeaters against fakes, and compares the printed
 * text and the logged actions. The listing filters by device and by word, sorts, and can add a
 * health column. The acting commands share one path: gather the candidates, take all or match
 * words against their description lines, ask by numbered list where a word fits several, and act
 * once the whole choice stands. ScriptedTerminal gives the answers in order and collects the
 * output, so a test makes it before the command that asks or prints.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/repeateractions.h"
#include "commands/repeaterlisting.h"
#include "corekit/errors.h"
#include "fakes.h"

using fakes::ActionLog;
using fakes::FakeRegistry;
using fakes::ScopedConfFolder;
using fakes::ScriptedTerminal;

namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Both names have short forms, "l1" and "mapper", so the tests can tell the full name a repeater
// holds from the form shown to the user.
constexpr const char* kLine1 = "Line 1 (Virtual Audio Cable)";
constexpr const char* kMapper = "Microsoft Sound Mapper";

// Runs f and gives the text of the corekit failure it raised ("" when none); the type
// of failure must be E.
template <typename E, typename F>
std::string failureOf(F f) {
  // A failure of a type other than E is not caught and fails the test by itself; that is how the
  // type is checked.
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

// The interpreter the commands are handed; they do not use it.
corekit::CommandShell& noCmd() {
  // cmd is built from conf, so conf has to come first; as statics both last for all tests.
  static corekit::Conf conf;
  static corekit::CommandShell cmd(conf);
  return cmd;
}

void closeCmd(const std::string& text) { ondix::do_close(noCmd(), text); }

}  // namespace

// ---- ls ---------------------------------------------------------------------------

TEST(ListRepeaters, EmptyListsNameTheirHeader) {
  FakeRegistry f;
  // Without filters the header says "Loaded", with any filter "Matching". A count of zero has no
  // brackets and no colon, unlike "(4):" when lines follow.
  EXPECT_EQ(ondix::listRepeaters(""), "Loaded repeaters: 0");
  f.addVac({.name = "hall"});
  EXPECT_EQ(ondix::listRepeaters("nothing-like-it"), "Matching repeaters: 0");
  EXPECT_EQ(ondix::listRepeaters("-t l5"), "Matching repeaters: 0");
}

// Whole lines are sorted, so the status decides first, then the type, then the label. That is why
// Alpha comes last here: its line starts with "Stopped".
TEST(ListRepeaters, SortsLinesIgnoringCaseUnderACountedHeader) {
  FakeRegistry f;
  f.addSox({.name = "zeta"});
  f.addVac({.type = "KS", .name = "Alpha", .status = "Stopped"});
  f.addVac({.type = "MME", .name = "", .status = "Running", .rawIn = kLine1, .rawOut = kMapper});
  f.addVac({.type = "MME", .name = "Zulu"});
  // "Z" sorts after "l" only when letter case is ignored.
  EXPECT_EQ(ondix::listRepeaters(""),
            "Loaded repeaters (4):\n"
            "    Running   MME  l1 to mapper\n"
            "    Running   MME  Zulu\n"
            "    Running   SoX  zeta\n"
            "    Stopped   KS   Alpha");
}

TEST(ListRepeaters, HealthColumnStandsAfterTheLongestLineAndFiltersIgnoreIt) {
  FakeRegistry f;
  f.addSox({.name = "zeta"});
  f.addVac({.type = "KS", .name = "Alpha", .status = "Stopped"});
  f.addVac({.type = "MME", .name = "", .status = "Running", .rawIn = kLine1, .rawOut = kMapper});
  EXPECT_EQ(ondix::listRepeaters("--health"),
            "Loaded repeaters (3):\n"
            "    Running   MME  l1 to mapper  unmeasured\n"
            "    Running   SoX  zeta          unmeasured\n"
            "    Stopped   KS   Alpha         unmeasured");
  EXPECT_EQ(ondix::listRepeaters("zeta --health"),
            "Matching repeaters (1):\n    Running   SoX  zeta  unmeasured");
  // Filter words are matched before the column is added, so a word that stands only in the column
  // finds nothing.
  EXPECT_EQ(ondix::listRepeaters("--health unmeasured"), "Matching repeaters: 0");
}

// "l1" is expanded by each repeater for its own type: to kLine1 for MME and SoX, to "Virtual Cable
// 1" for KS. Hence ks-v1 is found and ks-line1 is not, until the full name is given. The expanded
// name must equal the device exactly, which leaves out mme-longer by its tail and mme-case by its
// letters.
TEST(ListRepeaters, DeviceFiltersUseEachRepeatersOwnTranslationAndWholeNames) {
  FakeRegistry f;
  f.addVac({.type = "MME", .name = "mme-l1", .rawIn = kLine1});
  f.addVac({.type = "KS", .name = "ks-v1", .rawIn = "Virtual Cable 1"});
  f.addVac({.type = "KS", .name = "ks-line1", .rawIn = kLine1});
  f.addVac({.type = "MME", .name = "mme-longer", .rawIn = "Line 1 (Virtual Audio Cable) 2"});
  f.addVac({.type = "MME", .name = "mme-case", .rawIn = "line 1 (virtual audio cable)"});
  f.addSox({.name = "sox-l1", .rawIn = kLine1, .rawOut = "out.wav"});
  // "-d" is a device name here, so the word after -f has to be taken as it stands and not read as
  // an option.
  f.addSox({.name = "sox-d", .rawIn = "-d", .rawOut = kMapper});
  struct Case {
    const char* args;
    std::vector<std::string> names;
  } cases[] = {
      {"-f l1", {"mme-l1", "ks-v1", "sox-l1"}},
      {"-f L01", {"mme-l1", "ks-v1", "sox-l1"}},
      {"-f 'Line 1 (Virtual Audio Cable)'", {"mme-l1", "ks-line1", "sox-l1"}},
      {"-f -d", {"sox-d"}},
      {"-t mapper", {"mme-l1", "ks-v1", "ks-line1", "mme-longer", "mme-case", "sox-d"}},
      {"-t mapper -f l1", {"mme-l1", "ks-v1"}},
      {"-f l1 ks", {"ks-v1"}},
      {"-t out.wav", {"sox-l1"}},
  };
  for (const auto& c : cases) {
    std::string text = ondix::listRepeaters(c.args);
    // The count makes the check exact: with the right number of lines and each expected name
    // present, no other repeater can be in the list.
    ASSERT_TRUE(has(text, "Matching repeaters (" + std::to_string(c.names.size()) + "):"))
        << c.args << "\n"
        << text;
    // The label is sought between the two spaces before it and the line end after it, so part of a
    // longer label does not count. The added "\n" gives the last line an end as well.
    for (const auto& n : c.names) EXPECT_TRUE(has(text + "\n", "  " + n + "\n")) << c.args;
  }
}

// Each word is sought in the whole line, status and type included, so "mme hall" needs both and
// leaves out the KS hall.
TEST(ListRepeaters, EveryFilterWordMustOccurInTheLineIgnoringCase) {
  FakeRegistry f;
  f.addVac({.type = "MME", .name = "hall"});
  f.addVac({.type = "KS", .name = "hall"});
  f.addVac({.type = "MME", .name = "kitchen"});
  f.addSox({.name = "Hallway"});
  EXPECT_EQ(ondix::listRepeaters("mme hall"), "Matching repeaters (1):\n    Running   MME  hall");
  EXPECT_EQ(ondix::listRepeaters("HALL"),
            "Matching repeaters (3):\n"
            "    Running   KS   hall\n"
            "    Running   MME  hall\n"
            "    Running   SoX  Hallway");
  // A quoted word keeps its spaces and may run across columns: the "g" that ends "Running", three
  // spaces, then the type.
  EXPECT_EQ(ondix::listRepeaters("'g   MME'"),
            "Matching repeaters (2):\n"
            "    Running   MME  hall\n"
            "    Running   MME  kitchen");
}

// Letters outside ASCII ignore case too: "DÉSK" finds "Désk", "ärger" finds "Ärger.wav".
TEST(ListRepeaters, FilterWordsFoldLetterCaseByUnicodeRules) {
  FakeRegistry f;
  f.addSox({.name = "D\xC3\xA9sk"});
  f.addSox({.name = "", .rawIn = "-d", .rawOut = "\xC3\x84rger.wav"});
  // Holds a plain "e": folding letter case must not drop accents, or this one would match too.
  f.addSox({.name = "Desk"});
  EXPECT_EQ(ondix::listRepeaters("D\xC3\x89SK"),
            "Matching repeaters (1):\n    Running   SoX  D\xC3\xA9sk");
  EXPECT_EQ(ondix::listRepeaters("\xC3\xA4rger"),
            "Matching repeaters (1):\n    Running   SoX  -d to \xC3\x84rger.wav");
}

// Options are matched with their letter case, so "-F" is unknown. A second -f is refused before
// its device is looked for, so "-f l1 -f" complains of the repetition and not of the missing
// device.
TEST(ListRepeaters, UsageFailures) {
  FakeRegistry f;
  f.addVac({.name = "hall"});
  struct Case {
    const char* args;
    const char* text;
  } cases[] = {
      {"-x", "Unrecognized option: -x"},
      {"hall -", "Unrecognized option: -"},
      {"-F l1", "Unrecognized option: -F"},
      {"-f", "Must specify a source (from) device after -f"},
      {"-t", "Must specify a destination (to) device after -t"},
      {"-f l1 -t", "Must specify a destination (to) device after -t"},
      {"-f l1 -f l2", "-f may only be specified once"},
      {"-f l1 -f", "-f may only be specified once"},
      {"-t l1 hall -t l2", "-t may only be specified once"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failureOf<corekit::CommandError>([&] { ondix::listRepeaters(c.args); }), c.text)
        << c.args;
  // An unclosed quote fails while the text is being split into words, so it comes as a ValueError
  // and not as the command's own failure.
  EXPECT_THROW(ondix::listRepeaters("'hall"), corekit::ValueError);
}

TEST(ListRepeaters, CommandPrintsTheListingAsOneMessage) {
  FakeRegistry f;
  f.addVac({.name = "hall"});
  ScriptedTerminal t;
  ondix::do_ls(noCmd(), "");
  EXPECT_EQ(t.output(), "Loaded repeaters (1):\n    Running   MME  hall\n");
}

// ---- the selection procedure --------------------------------------------------------

// With nothing to choose from, "all" or no words is a message; words that name
// repeaters fail, since what they name is not there.
// The close command takes its turn among Ondix processes through a lock file in the
// configuration's folder.
class ApplyToRepeaters : public ::testing::Test {
  // A member of the fixture, so it is set up before each test body and gone after it; gtest builds
  // a new fixture object for every test.
  ScopedConfFolder confFolder_;
};

TEST_F(ApplyToRepeaters, NoCandidatesIsAMessageOrForNamedOnesAFailure) {
  FakeRegistry f;
  // "all" is recognised in any letter case and with spaces around it.
  for (const char* text : {"all", " ALL ", ""}) {
    ScriptedTerminal t;
    closeCmd(text);
    EXPECT_EQ(t.output(), "No repeaters to choose from.\n") << text;
  }
  EXPECT_THROW(closeCmd("nosuch"), corekit::CommandError);
  // Repeaters are loaded, but none passes start's filter; the words are not even split.
  f.addVac({.name = "a", .status = "Running"});
  // start offers stopped repeaters only. A frozen one is not stopped, and the SoX one counts as
  // running, so nobody is left to choose.
  f.addVac({.name = "b", .status = "Frozen"});
  f.addSox({.name = "c"});
  ScriptedTerminal t;
  // Splitting this text would raise a ValueError; the CommandError shows that the missing
  // candidates are noticed first.
  EXPECT_THROW(ondix::do_start(noCmd(), "'unclosed"), corekit::CommandError);
  ondix::do_start(noCmd(), "all");
  EXPECT_EQ(t.output(), "No repeaters to choose from.\n");
  EXPECT_TRUE(f.log.empty());
}

// The s1 repeater is added first but closed last, because candidates come kind by kind and the vac
// kind is registered before sox. Within a kind the order of adding holds, so a-run follows
// v-frozen; no sorting takes place, since no list is shown.
TEST_F(ApplyToRepeaters, AllActsOnEveryCandidateInFindAllOrderWithoutAList) {
  FakeRegistry f;
  f.addSox({.name = "s1"});
  f.addVac({.name = "v-run", .status = "Running"});
  f.addVac({.name = "v-stop", .status = "Stopped"});
  f.addVac({.name = "v-frozen", .status = "Frozen"});
  f.addVac({.name = "a-run", .status = "Running"});
  {
    ScriptedTerminal t;
    // Of the five only v-stop passes start's filter, yet the message still speaks of all
    // repeaters.
    ondix::do_start(noCmd(), "all");
    EXPECT_EQ(t.output(), "Starting all repeaters\n");
    EXPECT_EQ(f.log, (ActionLog{"setRunning 1 v-stop"}));
  }
  f.log.clear();
  {
    ScriptedTerminal t;
    ondix::do_close(noCmd(), "ALL");
    EXPECT_EQ(t.output(), "Closing all repeaters\n");
    EXPECT_EQ(f.log, (ActionLog{"close v-run", "close v-stop", "close v-frozen", "close a-run",
                                "close s1"}));
  }
}

TEST_F(ApplyToRepeaters, CloseAsksAllChosenBeforeWaitingForAny) {
  FakeRegistry f;
  f.addSox({.name = "s1", .closing = fakes::Closing::TwoSteps});
  f.addSox({.name = "s2", .closing = fakes::Closing::TwoSteps});
  f.addSox({.name = "other", .closing = fakes::Closing::TwoSteps});
  const ActionLog together = {"requestClose s1", "requestClose s2", "finishClose s1",
                              "finishClose s2"};
  {
    // Chosen from the list: each is announced as it is asked.
    ScriptedTerminal t({"2 3"});  // of other, s1, s2
    // "s" fits all three, as every line holds "SoX", so a list appears even though "other" has no
    // s in its name.
    closeCmd("s");
    EXPECT_TRUE(has(t.output(), "Closing Running   SoX  s1\nClosing Running   SoX  s2\n"))
        << t.output();
    EXPECT_EQ(f.log, together);
  }
  f.log.clear();
  ScriptedTerminal t;
  // s1 and s2 were closed above and are no longer loaded, which leaves "other" as the only one
  // that "all" can mean.
  closeCmd("all");
  EXPECT_EQ(t.output(), "Closing all repeaters\n");
  EXPECT_EQ(f.log, (ActionLog{"requestClose other", "finishClose other"}));
}

TEST_F(ApplyToRepeaters, StopAllStopsTheRunningOnes) {
  FakeRegistry f;
  f.addVac({.name = "one", .status = "Running"});
  f.addVac({.name = "two", .status = "Running"});
  f.addVac({.name = "idle", .status = "Stopped"});
  ScriptedTerminal t;
  // The idle repeater is already stopped and is filtered out, so no setRunning is logged for it.
  ondix::do_stop(noCmd(), "ALL");
  EXPECT_EQ(t.output(), "Stopping all repeaters\n");
  EXPECT_EQ(f.log, (ActionLog{"setRunning 0 one", "setRunning 0 two"}));
}

TEST_F(ApplyToRepeaters, ASingleCandidateIsTakenWithoutAQuestion) {
  FakeRegistry f;
  f.addVac({.type = "MME", .name = "", .rawIn = kLine1, .rawOut = kMapper});
  ScriptedTerminal t;
  closeCmd("");
  EXPECT_EQ(t.output(), "Closing Running   MME  l1 to mapper\n");
  // The fake logs an unnamed repeater by its full device names joined with ">", while the message
  // to the user has the short forms.
  EXPECT_EQ(f.log, (ActionLog{"close Line 1 (Virtual Audio Cable)>Microsoft Sound Mapper"}));
}

TEST_F(ApplyToRepeaters, OneWordMatchingOneIsTakenWithoutAQuestion) {
  FakeRegistry f;
  f.addVac({.name = "hall"});
  f.addVac({.name = "kitchen"});
  ScriptedTerminal t;
  // A word may be any part of the line, so "KITCH" is enough for kitchen.
  closeCmd("KITCH");
  EXPECT_EQ(t.output(), "Closing Running   MME  kitchen\n");
  EXPECT_EQ(f.log, (ActionLog{"close kitchen"}));
}

TEST_F(ApplyToRepeaters, MatchWordsFoldLetterCaseByUnicodeRules) {
  FakeRegistry f;
  f.addSox({.name = "D\xC3\xA9sk"});
  // A near miss that must not match. If it did, a list would appear and the closing message would
  // not be the only output.
  f.addSox({.name = "Desk"});
  ScriptedTerminal t;
  closeCmd("D\xC3\x89SK");
  EXPECT_EQ(t.output(), "Closing Running   SoX  D\xC3\xA9sk\n");
  EXPECT_EQ(f.log, (ActionLog{"close D\xC3\xA9sk"}));
}

// The numbers belong to the sorted list and not to the order of adding: 1 is a-hall, 2 b-hall and
// 3 kitchen. "1 3" picks single entries, "1-2" a range, and "!2" everything but 2, so a-hall and
// kitchen.
TEST_F(ApplyToRepeaters, SeveralMatchesAreChosenFromASortedNumberedList) {
  struct Case {
    const char* text;
    const char* answer;
    ActionLog log;
  } cases[] = {
      {"", "2", {"close b-hall"}},
      {"", "1 3", {"close a-hall", "close kitchen"}},
      {"", "all", {"close a-hall", "close b-hall", "close kitchen"}},
      {"", "!2", {"close a-hall", "close kitchen"}},
      {"hall", "2", {"close b-hall"}},
      {"hall", "1-2", {"close a-hall", "close b-hall"}},
  };
  for (const auto& c : cases) {
    FakeRegistry f;
    f.addVac({.name = "kitchen"});
    f.addVac({.name = "b-hall"});
    f.addVac({.name = "a-hall"});
    ScriptedTerminal t({c.answer});
    closeCmd(c.text);
    EXPECT_EQ(f.log, c.log) << c.text << " / " << c.answer;
    std::string out = t.output();
    EXPECT_TRUE(has(out, "Select Repeaters\n")) << out;
    auto a = out.find("1 Running   MME  a-hall"), b = out.find("2 Running   MME  b-hall");
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos && a < b) << out;
    // substr(6) cuts the "close " off a log entry and leaves the label the message must show.
    for (const auto& entry : c.log)
      EXPECT_TRUE(has(out, "Closing Running   MME  " + entry.substr(6) + "\n")) << out;
  }
}

// The choices for all words are gathered before the first repeater is touched, so a later word
// that finds nothing, or a cancelled question, undoes the command as a whole. An empty answer and
// one of spaces both count as cancelling.
TEST_F(ApplyToRepeaters, NoMatchOrCancelFailsBeforeAnyAction) {
  struct Case {
    const char* text;
    std::vector<std::string> answers;
    const char* failure;
  } cases[] = {
      {"garage", {}, "No matches found"},
      {"", {""}, "No option selected"},
      {"hall", {"   "}, "No option selected"},
      // The first word matches one repeater, the second none: nothing is closed.
      {"b-hall garage", {}, "No matches found"},
      // The first word's choice is made, the second word's is cancelled.
      {"hall kitchen", {"1", ""}, "No option selected"},
  };
  for (const auto& c : cases) {
    FakeRegistry f;
    f.addVac({.name = "kitchen"});
    f.addVac({.name = "b-hall"});
    f.addVac({.name = "a-hall"});
    // Makes "kitchen" fit two repeaters, so the second word of "hall kitchen" asks a question that
    // can be cancelled after "1" has answered the first.
    f.addVac({.name = "kitchen2"});
    ScriptedTerminal t(c.answers);
    std::string failure = failureOf<corekit::CommandError>([&] { closeCmd(c.text); });
    EXPECT_EQ(failure, c.failure) << c.text;
    EXPECT_TRUE(f.log.empty()) << c.text;
    EXPECT_FALSE(has(t.output(), "Closing")) << c.text;
  }
}

TEST_F(ApplyToRepeaters, QuotedWordsMatchTogetherUnquotedOnesSeparately) {
  auto setUp = [](FakeRegistry& f) {
    f.addVac({.name = "line 1 stage"});
    f.addVac({.name = "line 2 x1"});
    f.addVac({.name = "aux"});
  };
  {
    FakeRegistry f;
    setUp(f);
    ScriptedTerminal t;
    closeCmd("\"line 1\"");
    EXPECT_EQ(f.log, (ActionLog{"close line 1 stage"}));
  }
  {
    // "line" offers both line repeaters (both chosen); "1" offers the same two again
    // (both chosen); each is closed once.
    FakeRegistry f;
    setUp(f);
    // Unquoted, each word has its own list and takes its own answer: "all" for "line", "1 2" for
    // "1".
    ScriptedTerminal t({"all", "1 2"});
    closeCmd("line 1");
    std::string out = t.output();
    EXPECT_TRUE(has(out, "Select Repeaters Matching line\n"));
    EXPECT_TRUE(has(out, "Select Repeaters Matching 1\n"));
    ActionLog log = f.log;
    // Sorted because this test is about who is closed and how often, not in which order. A
    // repeater closed twice would still show, as a second entry.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (ActionLog{"close line 1 stage", "close line 2 x1"}));
  }
  {
    // One match per word: no question at all; a repeater chosen under both words once.
    FakeRegistry f;
    setUp(f);
    ScriptedTerminal t;
    closeCmd("aux AUX stage");
    ActionLog log = f.log;
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (ActionLog{"close aux", "close line 1 stage"}));
    EXPECT_FALSE(has(t.output(), "Select"));
  }
}

TEST_F(ApplyToRepeaters, MatchWordsSelectByStatusAndKind) {
  FakeRegistry f;
  f.addVac({.type = "KS", .name = "one", .status = "Stopped"});
  f.addVac({.type = "MME", .name = "two", .status = "Running"});
  f.addSox({.name = "three"});
  ScriptedTerminal t;
  // The type word fits one repeater by its kind and "stopped" below fits one by its status;
  // neither word occurs in a name.
  closeCmd("sox");
  closeCmd("stopped");
  EXPECT_EQ(f.log, (ActionLog{"close three", "close one"}));
}

TEST_F(ApplyToRepeaters, UnclosedQuoteFailsBeforeAnyAction) {
  FakeRegistry f;
  f.addVac({.name = "hall"});
  ScriptedTerminal t;
  EXPECT_THROW(closeCmd("'hall"), corekit::ValueError);
  EXPECT_TRUE(f.log.empty());
}

TEST_F(ApplyToRepeaters, AFailingActionEndsTheCommandAtThatRepeater) {
  // The process kind is registered first here, so "all" reaches it first.
  auto sox = std::make_shared<fakes::FakeKind>("SoXRepeater", std::vector<std::string>{"SoX"},
                                               fakes::Supports::CloseOnly);
  auto vac = std::make_shared<fakes::FakeKind>("VACRepeater", std::vector<std::string>{"MME"});
  ActionLog log;
  // All three repeaters write to the same log, so an action on any of them would be seen in it.
  vac->add({.name = "v0"}, &log);
  sox->add({.type = "SoX", .name = "s1"}, &log);
  vac->add({.name = "v2"}, &log);
  ondix::RepeaterRegistry registry;
  ondix::ScopedRegistry scope(registry);
  // The order of these two calls matters: findAll() goes by registration, and s1 has to come
  // before v0 and v2 for "all" to fail at its first step.
  registry.registerClass(sox);
  registry.registerClass(vac);
  ScriptedTerminal t;
  EXPECT_EQ(failureOf<corekit::UnsupportedError>([&] { ondix::do_hide(noCmd(), "all"); }),
            "Cannot hide s1: SoX repeaters have no window");
  // Neither v0 nor v2 was reached, as the failure at s1 ends the command instead of passing on to
  // the next repeater.
  EXPECT_TRUE(log.empty());
  // stop offers the running SoX repeater, which comes first: nothing is stopped.
  EXPECT_EQ(failureOf<corekit::UnsupportedError>([&] { ondix::do_stop(noCmd(), "all"); }),
            "Cannot start or stop s1: SoX repeaters run until they are closed");
  EXPECT_TRUE(log.empty());
  // Chosen from the sorted list, the SoX repeater comes last: the others are shown.
  ScriptedTerminal answers({"all"});
  // The list is sorted by line, so both MME repeaters stand before the SoX one and are shown
  // before it fails. What was done up to then stays done.
  EXPECT_EQ(failureOf<corekit::UnsupportedError>([&] { ondix::do_show(noCmd(), ""); }),
            "Cannot show s1: SoX repeaters have no window");
  EXPECT_EQ(log, (ActionLog{"show v0", "show v2"}));
}

// The health lines info adds for a repeater whose kind tells no streams.
std::string health(const std::string& type) {
  // The closing empty line separates the blocks when info shows several repeaters.
  return "Alive: yes.\nConnected, flowing, signal: not measured (the " + type +
         " kind tells no streams).\n\n";
}

TEST_F(ApplyToRepeaters, InfoShowsEachBlockAndItsHealthWithoutAnActionLine) {
  FakeRegistry f;
  f.addVac({.name = "hall"});
  f.addSox({.name = "night"});
  {
    ScriptedTerminal t;
    ondix::do_info(noCmd(), "night");
    // Unlike "Closing ..." there is no line that announces the action: the repeater's own block
    // comes first and the health lines follow it directly.
    EXPECT_EQ(t.output(), "Running   SoX  night\n    Label: night\n" + health("SoX"));
  }
  ScriptedTerminal t;
  ondix::do_info(noCmd(), "all");
  EXPECT_EQ(t.output(), "Running   MME  hall\n    Label: hall\n" + health("MME") +
                            "Running   SoX  night\n    Label: night\n" + health("SoX"));
}

TEST(RepeaterCommandHelp, SevenLinesDifferingByCommand) {
  // The stop text is compared in full. For info and hide, which follow the same pattern, only a
  // line that differs is looked for.
  EXPECT_STREQ(ondix::kStopHelp,
               "Stop one or more loaded repeaters.\n"
               "With \"all,\" stops all loaded repeaters that are not stopped already.\n"
               "With no arguments, lists all repeaters.\n"
               "Otherwise, matches arguments against loaded repeaters.\n"
               "If there is exactly one match, that repeater is stopped.\n"
               "Otherwise, a list appears allowing selection by number.\n"
               "Type \"help selection\" for details on how to select by number.");
  EXPECT_TRUE(has(ondix::kInfoHelp, "\nWith no arguments, lists all loaded repeaters.\n"));
  EXPECT_TRUE(has(ondix::kHideHelp, "that repeater is hidden.\n"));
}
