// The one launch-line grammar: how a line reads, that every line Ondix writes reads back
// to the same repeater, and that launch, apply and watch take the same words from a line.
#include "repeaters/launchline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/launchcommand.h"
#include "corekit/argsplit.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/padtext.h"
#include "editor/applytext.h"
#include "editor/repeaterlines.h"
#include "fakedesktop.h"
#include "fakes.h"
#include "ondixcmd.h"
#include "sox/soxoptions.h"
#include "sox/soxoptionwords.h"
#include "sox/soxrepeater.h"
#include "vac/vacrepeater.h"
#include "watch/lineendpoints.h"

namespace {

using ondix::LaunchLine;
using ondix::LineState;
using ondix::NamePlace;
using Words = std::vector<std::string>;

}  // namespace

namespace ondix {
// How a failed comparison shows a line.
void PrintTo(const LaunchLine& line, std::ostream* out) {
  *out << (line.state == LineState::Stopped ? "stopped " : "") << "type=" << line.type
       << " source=" << line.source << " destination=" << line.destination
       << " options=" << corekit::shellJoin(line.options)
       << " others=" << corekit::shellJoin(line.others) << " name=" << line.name;
}
}  // namespace ondix

namespace {

// Names that need care in a line: blanks, both quotes, a backslash, characters that start
// comments, continuations, stops, names and options, non-ASCII.
const std::vector<std::string> kOddNames = {
    "two words", "dq\"x",  "Bob's",   "back\\slash", "50%",
    "wow!",      "!bang",  "a:b",     "ends:",       ":lead",
    "#hash",     "x #y",   "semi;co", "x ;y",        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
    "-dash",     "/slash", "+plus",   "\ttab",       "it's \"both\"",
};

// A registry with both kinds, the VAC one on a fake system of Audio Repeater dialogs.
class LineGrammarTest : public ::testing::Test {
 protected:
  LineGrammarTest() {
    exe = dir.write("app/ondix", "");
    dir.write("app/ondix_defaults.ini", "");
    dir.write("app/ondix.ini", "");
    corekit::conf().init({exe, ""});
    registry.registerClass(vac);
    registry.registerClass(sox);
    sox->ins = {"Mic (USB)"};
    sox->outs = {"Speakers (USB)"};
    sys->ins.push_back("Virtual Cable 1");
    sys->outs.push_back("Virtual Cable 2");
  }

  fakes::TempFolder dir;
  std::string exe;
  std::shared_ptr<fakes::FakeVACSystem> sys = std::make_shared<fakes::FakeVACSystem>();
  std::shared_ptr<ondix::VACRepeaterKind> vac = std::make_shared<ondix::VACRepeaterKind>(sys);
  std::shared_ptr<fakes::FakeSoXKind> sox = std::make_shared<fakes::FakeSoXKind>();
  ondix::RepeaterRegistry registry;
  ondix::ScopedRegistry scope{registry};
  fakes::ScriptedTerminal term;
};

TEST_F(LineGrammarTest, ReadsOptionsNameAndStateWhereverTheyStand) {
  struct Case {
    std::string text;
    LaunchLine line;
  };
  const LaunchLine o1{"MME", "l1", "mapper", {"/BufferMs:50"}, {}, "o1"};
  const Case cases[] = {
      {"o1: MME /BufferMs:50 l1 mapper", o1},
      {"MME l1 /BufferMs:50 mapper :o1", o1},
      {"mme l1 mapper /BufferMs:50 \":o1\"", o1},
      {"MME /BufferMs:50 l1 l2", {"MME", "l1", "l2", {"/BufferMs:50"}, {}, ""}},
      {"!r: KS v1 v2", {"KS", "v1", "v2", {}, {}, "r", LineState::Stopped}},
      {"  ! KS v1 v2 :r", {"KS", "v1", "v2", {}, {}, "r", LineState::Stopped}},
      {"MME \"Line 1 (Virtual Audio Cable)\" mapper :\"my hall\"",
       {"MME", "Line 1 (Virtual Audio Cable)", "mapper", {}, {}, "my hall"}},
      {"MME l1 mapper hall", {"MME", "l1", "mapper", {}, {"hall"}, ""}},
      {"\"my desk\": SoX \"Mic (USB)\" -d vol 0.5",
       {"SoX", "Mic (USB)", "-d", {}, {"vol", "0.5"}, "my desk"}},
      {"SoX -d -n :'my desk'", {"SoX", "-d", "-n", {}, {}, "my desk"}},
      {"SoX --buffer 1024 -S cable1.monitor spk vol 0.5",
       {"SoX", "cable1.monitor", "spk", {"--buffer", "1024", "-S"}, {"vol", "0.5"}, ""}},
      {"SoX cable1.monitor spk -V3 --norm=-3 vol 0.5 trim 0 -1 :n",
       {"SoX",
        "cable1.monitor",
        "spk",
        {"-V3", "--norm=-3"},
        {"vol", "0.5", "trim", "0", "-1"},
        "n"}},
      {"SoX a b vol \"0.5\"", {"SoX", "a", "b", {}, {"vol", "0.5"}, ""}},
      {"SoX a b vol '0.5'", {"SoX", "a", "b", {}, {"vol", "0.5"}, ""}},
      {"SoX a b :x :y", {"SoX", "a", "b", {}, {":y"}, "x"}},  // the first name names it
      {"y: SoX a b :x", {"SoX", "a", "b", {}, {":x"}, "y"}},
      {"desk \"my hall\" /BufferMs:20", {"", "", "", {}, {"desk", "my hall", "/BufferMs:20"}, ""}},
      {"radio:MME l1 mapper", {"", "", "", {}, {"radio:MME", "l1", "mapper"}, ""}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ondix::parseLaunchLine(c.text), c.line) << c.text;
  for (const char* bad : {"SoX \"a b", "SoX a b\\"})
    EXPECT_THROW(ondix::parseLaunchLine(bad), corekit::ValueError) << bad;
}

// The lines on which the launch line and the SoX defaults once split SoX's options apart:
// both now read them as soxOptionAt does, which reads them as SoX does. The launch line's
// options are the words soxOptionAt takes at the same place.
TEST_F(LineGrammarTest, SoXOptionsSplitAsSoXReadsThemWhereverTheyAreRead) {
  struct Case {
    std::string text;
    LaunchLine line;
  };
  const Case cases[] = {
      // A format option with its value, not the start of an endpoint.
      {"SoX -t raw in out", {"SoX", "in", "out", {"-t", "raw"}, {}, ""}},
      {"SoX in out --type wav vol 2", {"SoX", "in", "out", {"--type", "wav"}, {"vol", "2"}, ""}},
      // SoX's special file names are endpoints, though written as options.
      {"SoX -p out vol 2", {"SoX", "-p", "out", {}, {"vol", "2"}, ""}},
      {"SoX --sox-pipe --null", {"SoX", "--sox-pipe", "--null", {}, {}, ""}},
      {"SoX -S --default-device out", {"SoX", "--default-device", "out", {"-S"}, {}, ""}},
      // Options of SoX's that take a value and that the launch line took alone.
      {"SoX --dft-min 12 --endian little in out",
       {"SoX", "in", "out", {"--dft-min", "12", "--endian", "little"}, {}, ""}},
      {"SoX in out --play-rate-arg -q", {"SoX", "in", "out", {"--play-rate-arg", "-q"}, {}, ""}},
      // A sample-size flag is an option, any other number no option.
      {"SoX -2 in out", {"SoX", "in", "out", {"-2"}, {}, ""}},
      {"SoX in out -3dB", {"SoX", "in", "out", {}, {"-3dB"}, ""}},
      // A long option shortened to a start only it has takes its value, as SoX reads it.
      {"SoX --buf 1024 in out", {"SoX", "in", "out", {"--buf", "1024"}, {}, ""}},
      // An option SoX does not have (nor a start several share) is one word.
      {"SoX --later in out", {"SoX", "in", "out", {"--later"}, {}, ""}},
      {"SoX in out --comm x vol 2", {"SoX", "in", "out", {"--comm"}, {"x", "vol", "2"}, ""}},
      // Ondix's own option takes its value, as before.
      {"SoX --delay-bound 500 in out", {"SoX", "in", "out", {"--delay-bound", "500"}, {}, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LaunchLine line = ondix::parseLaunchLine(c.text);
    EXPECT_EQ(line, c.line);
    // The options the line holds are read alike as the defaults read them: all of them
    // options, ending exactly where the line's options end.
    EXPECT_EQ(ondix::soxOptionPartEnd(line.options), line.options.size());
    Words withRest = line.options;
    withRest.insert(withRest.end(), line.others.begin(), line.others.end());
    EXPECT_EQ(ondix::soxOptionPartEnd(withRest), line.options.size());
  }
}

// A name in front with blanks, written without quotes as a user writes it: everything
// before the first ": " that a type word follows is the name; where that is unclear the
// line is refused with the quoted form, and no part of the name is ever taken alone.
TEST_F(LineGrammarTest, ANameWithBlanksInFrontIsTakenWholeOrRefused) {
  struct Case {
    std::string text;
    LaunchLine line;
  };
  const Case taken[] = {
      {"my desk: SoX -d spk", {"SoX", "-d", "spk", {}, {}, "my desk"}},
      {"b b: KS v1 v2", {"KS", "v1", "v2", {}, {}, "b b"}},
      {"!b b: KS v1 v2", {"KS", "v1", "v2", {}, {}, "b b", LineState::Stopped}},
      {"  my  desk\t: sox -d spk vol 0.5", {"SoX", "-d", "spk", {}, {"vol", "0.5"}, "my  desk"}},
      {"a: b c: MME l1 mapper", {"MME", "l1", "mapper", {}, {}, "a: b c"}},
      {"my desk: SoX -d spk :x", {"SoX", "-d", "spk", {}, {":x"}, "my desk"}},
      {"caf\xc3\xa9 du coin: MME /BufferMs:50 l1 mapper",
       {"MME", "l1", "mapper", {"/BufferMs:50"}, {}, "caf\xc3\xa9 du coin"}},
      {"desk : SoX -d spk", {"SoX", "-d", "spk", {}, {}, "desk"}},
      // As before: one word in front, quoted or not; a type first; no ": " at all.
      {"\"my desk\": SoX -d spk", {"SoX", "-d", "spk", {}, {}, "my desk"}},
      {"\"my desk:\" SoX -d spk", {"SoX", "-d", "spk", {}, {}, "my desk"}},
      {"\"my desk:\" SoX -d spk vol esk: rim",
       {"SoX", "-d", "spk", {}, {"vol", "esk:", "rim"}, "my desk"}},
      {"desk: kitchen", {"", "", "", {}, {"kitchen"}, "desk"}},
      {"SoX \"|sox a: SoX\" -n vol 2", {"SoX", "|sox a: SoX", "-n", {}, {"vol", "2"}, ""}},
      {"MME l1 mapper my: KS", {"MME", "l1", "mapper", {}, {"my:", "KS"}, ""}},
      {"desk kitchen", {"", "", "", {}, {"desk", "kitchen"}, ""}},
  };
  for (const Case& c : taken) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ondix::parseLaunchLine(c.text), c.line);
    EXPECT_EQ(ondix::watch::lineName(c.text), c.line.name);
    // The written form reads back to the same line.
    EXPECT_EQ(ondix::parseLaunchLine(ondix::canonicalLineText(c.text)).name, c.line.name);
  }
  struct Refused {
    std::string text;
    std::string shown;  // the quoted form the message offers
  };
  const Refused refused[] = {
      {"my \"big\" desk: SoX -d spk", "\"my \\\"big\\\" desk\": SoX -d spk"},
      {"Bob's desk: SoX -d spk", "\"Bob's desk\": SoX -d spk"},
      {"back\\slash name: KS v1 v2", "\"back\\\\slash name\": KS v1 v2"},
      {"my desk: kitchen", "\"my desk\": kitchen"},
      {"!my desk: hall /BufferMs:20", "\"my desk\": hall /BufferMs:20"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.text);
    try {
      ondix::parseLaunchLine(r.text);
      ADD_FAILURE() << "read without a word";
    } catch (const corekit::ValueError& e) {
      EXPECT_NE(std::string(e.what()).find(r.shown), std::string::npos) << e.what();
    }
    EXPECT_EQ(ondix::watch::lineName(r.text), "");
    EXPECT_FALSE(ondix::watch::lineEndpoints(r.text));
  }

  // Launched at the prompt and by apply under the whole name; a refused line launches
  // nothing and looks up no saved repeater.
  ondix::OndixCmd cmd(corekit::conf());
  ondix::launch("my desk: SoX -d \"Speakers (USB)\"", ondix::IncludeDefaults::No);
  ASSERT_EQ(sox->launches.size(), 1u);
  EXPECT_EQ(sox->launches.back().name, "my desk");
  ondix::ApplyResult result = ondix::applyText(
      cmd, "b b: SoX -d \"Speakers (USB)\"\nmy desk: kitchen\n", ondix::ApplyMode::Act);
  EXPECT_EQ(result.failed, 1);
  ASSERT_EQ(sox->launches.size(), 2u);
  EXPECT_EQ(sox->launches.back().name, "b b");
  EXPECT_EQ(term.output().find("No saved repeater"), std::string::npos) << term.output();
}

TEST_F(LineGrammarTest, SpellingsOfOneRepeaterHaveOneWrittenForm) {
  const std::vector<std::vector<std::string>> same = {
      {"o1: MME /BufferMs:50 l1 mapper", "MME l1 mapper /BufferMs:50 :o1",
       "MME  l1\tmapper /bufferms:50 \":o1\"", "\"o1\": mme 'l1' mapper /BufferMs:50"},
      {"MME l1 mapper /Buffers:6 /BufferMs:50", "MME /BufferMs:50 L01 Mapper /Buffers:6",
       "MME /BufferMs:50 \"Line 1 (Virtual Audio Cable)\" \"Microsoft Sound Mapper\" /Buffers:6"},
      {"KS v1 v2", "KS \"Virtual Cable 1\" V2"},
      {"q: SoX cable1.monitor spk vol \"0.5\"", "q: SoX cable1.monitor spk vol '0.5'",
       "SoX cable1.monitor spk vol 0.5 :q"},
      {"SoX -S a b vol 0.5", "SoX a b -S vol 0.5"},
      {"!KS v1 v2 :r", "! r: KS v1 v2"},
  };
  for (const auto& group : same)
    for (const auto& text : group)
      EXPECT_EQ(ondix::canonicalLineText(text), ondix::canonicalLineText(group.front())) << text;
  EXPECT_NE(ondix::canonicalLineText("SoX a b vol 0.5"), ondix::canonicalLineText("SoX a b vol 5"));
  EXPECT_NE(ondix::canonicalLineText("KS v1 v2 :r"), ondix::canonicalLineText("!KS v1 v2 :r"));
  // A line that cannot be read keeps its words' text, blanks collapsed.
  EXPECT_EQ(ondix::canonicalLineText("  SoX  \"a  b "), "SoX \"a  b");
}

// Every line written for an odd name reads back to the same line, in both name places,
// through the editor's text (comments, continuations) as well.
TEST_F(LineGrammarTest, WrittenLinesReadBackForOddNames) {
  for (const std::string& name : kOddNames) {
    for (const LaunchLine& line : {
             LaunchLine{"SoX", "Mic (USB)", "|sox a.wav -p", {"-S"}, {"vol", "0.5"}, name},
             LaunchLine{"MME", "l1", "Microsoft Sound Mapper", {"/BufferMs:50"}, {}, name},
             LaunchLine{"SoX", "-d", name, {}, {}, name},
             LaunchLine{"KS", "v1", "v2", {}, {}, name, LineState::Stopped},
             LaunchLine{"MME", "", "", {}, {}, name},
         }) {
      for (NamePlace place : {NamePlace::Front, NamePlace::End}) {
        std::string text = ondix::writeLaunchLine(line, place);
        SCOPED_TRACE(text);
        EXPECT_EQ(ondix::parseLaunchLine(text), line);
        std::vector<std::string> lines = ondix::editorLines("# comment\n" + text + "\n");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(ondix::parseLaunchLine(lines[0]), ondix::canonicalLine(line));
        EXPECT_EQ(ondix::watch::lineName(text), name);
      }
    }
  }
}

// The marker a SoX repeater carries, and the launch text read from it, keep any name and
// endpoint; the editor's line of that repeater reads back the same.
TEST_F(LineGrammarTest, SoXMarkerAndItsLaunchTextReadBackForOddNames) {
  ondix::SoXRepeaterKind kind;
  for (const std::string& name : kOddNames) {
    for (const std::string& effects : {std::string("vol 0.5"), std::string("vol \"0.5\" -S"),
                                       std::string("-S vol 0.5 synth 3 sine 300")}) {
      ondix::SoXOptions opts(effects);
      Words typed = opts.elements();
      opts.prepareCommandLine("/opt/sox", ondix::Endpoint{"-d", ondix::EndpointKind::NonDevice},
                              ondix::Endpoint{name, ondix::EndpointKind::Device}, name);
      platform::ProcessInfo process;
      process.pid = 7;
      process.args = opts.arguments();
      ondix::SoXRepeater r(kind, process);
      SCOPED_TRACE(r.userCommand());
      LaunchLine back = ondix::parseLaunchLine(r.userCommand());
      EXPECT_EQ(back.name, name);
      EXPECT_EQ(back.source, "-d");
      EXPECT_EQ(back.destination, name);
      Words words = back.options;
      words.insert(words.end(), back.others.begin(), back.others.end());
      EXPECT_EQ(words, typed);
      EXPECT_EQ(ondix::parseLaunchLine(ondix::editorLine(r)), back);
    }
  }
}

// The launch text read from an Audio Repeater window launches the same window again.
TEST_F(LineGrammarTest, VACLaunchTextReadsBackForOddNames) {
  for (const std::string& name : kOddNames) {
    if (name.find('\t') != std::string::npos) continue;  // a window title holds no tab
    LaunchLine line{"MME", "l1", "mapper", {"/BufferMs:50"}, {}, name};
    ondix::launch(line, ondix::IncludeDefaults::No);
    ondix::VACRepeater r(*vac, sys->lastDialog());
    SCOPED_TRACE(r.userCommand());
    EXPECT_EQ(r.name(), name);
    EXPECT_EQ(ondix::parseLaunchLine(r.userCommand()), line);
    EXPECT_EQ(ondix::canonicalLineText(ondix::editorLine(r)),
              ondix::canonicalLineText(ondix::writeLaunchLine(line, NamePlace::Front)));
    r.close();
  }
}

// One line gives the same endpoints, name and options to a launch at the prompt, to apply
// and to watch.
TEST_F(LineGrammarTest, LaunchApplyAndWatchTakeTheSameWords) {
  struct Case {
    std::string line;
    std::string source, destination, name;
  };
  const Case cases[] = {
      {"MME /BufferMs:50 l1 mapper", "l1", "mapper", ""},
      {"MME l1 mapper /BufferMs:50 /Buffers:6", "l1", "mapper", ""},
      {"hall: MME /BufferMs:50 l1 mapper", "l1", "mapper", "hall"},
      {"KS v1 v2 /BufferMs:50 :\"b b\"", "v1", "v2", "b b"},
      {"!r: KS v1 v2", "v1", "v2", "r"},
      {"MME \"Line 1 (Virtual Audio Cable)\" \"Speakers (USB Audio)\" :x",
       "Line 1 (Virtual Audio Cable)", "Speakers (USB Audio)", "x"},
      {"SoX --buffer 1024 \"Mic (USB)\" \"Speakers (USB)\" vol 0.5", "Mic (USB)", "Speakers (USB)",
       ""},
      {"\"my desk\": SoX -d out.wav -S vol 0.5 h100", "-d", "out.wav", "my desk"},
      {"SoX \"|sox a.wav -p\" -n trim 0 -1 :'dq\"x'", "|sox a.wav -p", "-n", "dq\"x"},
  };
  ondix::OndixCmd cmd(corekit::conf());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto watched = ondix::watch::lineEndpoints(c.line);
    ASSERT_TRUE(watched);
    EXPECT_EQ(watched->source, c.source);
    EXPECT_EQ(watched->destination, c.destination);
    EXPECT_EQ(ondix::watch::lineName(c.line), c.name);

    // At the prompt (no "!" there), then by apply of a file holding the line.
    std::string typed = ondix::watch::withoutStop(c.line);
    ondix::launch(typed, ondix::IncludeDefaults::No);
    bool isSoX = c.line.find("SoX") != std::string::npos;
    std::string prompt = isSoX ? "" : sys->starts.back().commandLine;
    Words promptSoX = isSoX ? sox->launches.back().arguments : Words{};
    for (const auto& r : ondix::Repeater::findAll()) r->close();

    ondix::ApplyResult result = ondix::applyText(cmd, c.line + "\n", ondix::ApplyMode::Act);
    EXPECT_EQ(result.failed, 0);
    if (isSoX) {
      ASSERT_EQ(sox->launches.size(), 2u);
      EXPECT_EQ(sox->launches.back().arguments, promptSoX);
      EXPECT_EQ(sox->launches.back().name, c.name);
      sox->launches.clear();
      continue;
    }
    EXPECT_EQ(sys->starts.back().commandLine, prompt);
    auto loaded = ondix::Repeater::findAll();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->name(), c.name);
    // Applying the same file again changes nothing.
    size_t starts = sys->starts.size();
    for (int again = 0; again < 3; ++again) {
      result = ondix::applyText(cmd, c.line + "\n", ondix::ApplyMode::Act);
      EXPECT_EQ(result.applied + result.failed, 0);
    }
    EXPECT_EQ(sys->starts.size(), starts);
    for (const auto& r : ondix::Repeater::findAll()) r->close();
  }
}

// The windows are listed in the desktop's order, which changes as they come and go: an
// unchanged file restarts none of them, whatever the order.
TEST_F(LineGrammarTest, ApplyOfAnUnchangedFileInAnyWindowOrderChangesNothing) {
  const std::string text =
      "o1: MME /BufferMs:50 l1 mapper\n"
      "o2: MME l1 mapper /BufferMs:50\n"
      "p: MME l2 mapper\n"
      "r: KS v1 v2\n";
  ondix::OndixCmd cmd(corekit::conf());
  ondix::ApplyResult result = ondix::applyText(cmd, text, ondix::ApplyMode::Act);
  EXPECT_EQ(result.applied, 4);
  EXPECT_EQ(result.failed, 0);
  ASSERT_EQ(ondix::Repeater::findAll().size(), 4u);
  const size_t starts = sys->starts.size();
  const std::string shown = term.output();
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Turn the desktop's order, as activating windows does.
    std::rotate(sys->desk.order.begin(), sys->desk.order.begin() + 1 + round % 3,
                sys->desk.order.end());
    result =
        ondix::applyText(cmd, text, round % 2 ? ondix::ApplyMode::DryRun : ondix::ApplyMode::Act);
    EXPECT_EQ(result.applied + result.failed, 0);
  }
  EXPECT_EQ(sys->starts.size(), starts);
  EXPECT_EQ(ondix::Repeater::findAll().size(), 4u);
  EXPECT_EQ(term.output(), shown);  // not even a dry run has anything to say
}

// A name is one repeater: a second line of the same name is left out, with both numbers.
TEST_F(LineGrammarTest, ASecondLineOfOneNameIsRefused) {
  std::vector<std::string> refused;
  std::vector<std::string> lines = ondix::editorLines(
      "# setup\n"
      "a: MME l1 mapper\n"
      "\n"
      "MME l2 mapper :b\n"
      "MME l2 mapper /BufferMs:50 :a\n"
      "a: MME l1 mapper\n"
      "MME l1 l2\n",
      refused);
  EXPECT_EQ(lines, (Words{"MME l1 mapper :a", "MME l2 mapper :b", "MME l1 l2"}));
  EXPECT_EQ(refused,
            (Words{"Line 5 names the repeater 'a' that line 2 names already: line 5 is left out",
                   "Line 6 names the repeater 'a' that line 2 names already: line 6 is left out"}));

  ondix::OndixCmd cmd(corekit::conf());
  ondix::ApplyResult result =
      ondix::applyText(cmd, "a: MME l1 mapper\na: MME l2 mapper\n", ondix::ApplyMode::Act);
  EXPECT_EQ(result.applied, 1);
  EXPECT_EQ(result.failed, 1);
  auto loaded = ondix::Repeater::findAll();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->source(), "l1");
}

}  // namespace
