#include "sox/soxrepeater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corekit/errors.h"
#include "fakes.h"
#include "sox/soxdevice.h"

using ondix::fixDevName;

namespace {

// A process record as the process table gives it, for the prepared argument list.
platform::ProcessInfo record(int pid, std::vector<std::string> args) {
  platform::ProcessInfo p;
  p.pid = pid;
  p.imageName = "sox";
  args.insert(args.begin(), "/usr/bin/sox");
  p.args = args;
  return p;
}

// The arguments of a process started with these endpoints, options and name.
std::vector<std::string> prepared(const std::string& in, const std::string& out,
                                  const std::string& options, const std::string& name) {
  ondix::SoXOptions opts(options);
  opts.prepareCommandLine("/usr/bin", in, out, name);
  return opts.elements();
}

TEST(FixDevName, RestoresBlanksOnlyForOneTrimmedMatch) {
  const std::vector<std::string> devices = {"Mic In ", " Line 1 ", "Twin", "Twin "};
  struct Case {
    std::string endpoint, want;
  };
  for (const Case& c : std::vector<Case>{
           {"Mic In", "Mic In "},      // lost trailing blank restored
           {"Line 1", " Line 1 "},     // both ends
           {"  Mic In  ", "Mic In "},  // blanks trimmed from the endpoint too
           {"Twin", "Twin"},           // two devices match: unchanged
           {"take.wav", "take.wav"},   // no device: unchanged
           {"mic in", "mic in"},       // letter case counts
       })
    EXPECT_EQ(fixDevName(c.endpoint, devices), c.want) << c.endpoint;
  EXPECT_EQ(fixDevName("x", {}), "x");
}

class SoXRepeaterTest : public ::testing::Test {
 protected:
  ondix::SoXRepeaterKind kind;
  fakes::ScriptedTerminal term;
};

// Above the highest process id a system can give (4194304), so that what info reads of
// the process (its scheduling) is never a real process's.
constexpr int kNoSuchPid = 9999991;

TEST_F(SoXRepeaterTest, NamedRepeaterReadsItsMarker) {
  ondix::SoXRepeater r(
      kind, record(kNoSuchPid,
                   prepared("Mic In (Example Card)", "Speakers (Example Card)", "vol 2", "Desk")));
  EXPECT_EQ(r.type(), "SoX");
  EXPECT_EQ(r.name(), "Desk");
  EXPECT_EQ(ondix::statusWord(r.status()), "Running");
  EXPECT_EQ(r.rawSource(), "Mic In (Example Card)");
  EXPECT_EQ(r.rawDestination(), "Speakers (Example Card)");
  EXPECT_EQ(r.description(), "Running   SoX  Desk");
  EXPECT_EQ(r.info(),
            "Running   SoX  Desk\nName Desk, from Mic In (Example Card) to Speakers (Example "
            "Card).\nProcessID 9999991.\nOptions/effects:  vol 2\n");
  EXPECT_EQ(r.userCommand(),
            "SoX \"Mic In (Example Card)\" \"Speakers (Example Card)\" vol 2 :Desk");
}

TEST_F(SoXRepeaterTest, UnnamedRepeaterWithoutOptions) {
  ondix::SoXRepeater r(
      kind, record(kNoSuchPid + 1, prepared("Line 1 (Virtual Audio Cable)", "out.wav", "", "")));
  EXPECT_EQ(r.name(), "");
  EXPECT_EQ(r.description(), "Running   SoX  l1 to out.wav");
  EXPECT_EQ(
      r.info(),
      "Running   SoX  l1 to out.wav\nName <no name>, from l1 to out.wav.\nProcessID 9999992.\n"
      "Options/effects: \n");
  EXPECT_EQ(r.userCommand(), "SoX l1 out.wav");
}

TEST_F(SoXRepeaterTest, FourFieldMarkerReadsWithEmptyCommand) {
  const std::string type = ondix::soxDeviceType();
  ondix::SoXRepeater r(kind, record(9, {"-q", "-t", type, "Mic", "--comment=Ondix|old|3|7", "-t",
                                        type, "Spk", "vol", "3"}));
  EXPECT_EQ(r.name(), "old");
  EXPECT_EQ(r.userCommand(), "SoX Mic Spk :old");
  EXPECT_NE(r.info().find("Options/effects: vol 3\n"), std::string::npos);
}

TEST_F(SoXRepeaterTest, UnreadableMarkerFailsTheObject) {
  EXPECT_THROW(ondix::SoXRepeater(kind, record(1, {"-q", "-n", "-n"})), corekit::LookupError);
  EXPECT_THROW(ondix::SoXRepeater(kind, record(1, {"-q", "-n", "--comment=Ondix|x|a|b|", "-n"})),
               corekit::ValueError);
}

// Other programs' command lines may hold the marker text without a readable marker; they
// are left out of the list, and one message names them all.
TEST_F(SoXRepeaterTest, UnreadableMarkersArePassedOverWithOneMessage) {
  const std::string type = ondix::soxDeviceType();
  auto good = record(10, prepared("Mic", "take.wav", "", "desk"));
  std::vector<platform::ProcessInfo> strangers = {
      record(11, {"-q", "-t", type, "Mic", "x--comment=Ondix|y.wav"}),  // file name only
      record(12, {"-n", "--comment=Ondix|fake|5|9|"}),                  // index past the end
      record(13, {"-n", "--comment=Ondix|fake|1|x|"}),                  // index not a number
      record(14, {"-n", "--comment=Ondix|fake|1|0|", "a", "b"}),        // output before input
      record(15, {"--comment=Ondix|fake|1|2|", "Mic", "Spk"}),          // devices without -t
  };
  strangers[0].args[0] = "sox";
  std::vector<platform::ProcessInfo> all = {strangers[0], strangers[1], good,
                                            strangers[2], strangers[3], strangers[4]};
  auto found = ondix::repeatersOf(kind, all);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->name(), "desk");
  EXPECT_EQ(term.output(),
            "Passed over unreadable Ondix markers in processes 11 (sox), 12 (/usr/bin/sox),\n"
            "   13 (/usr/bin/sox), 14 (/usr/bin/sox), 15 (/usr/bin/sox).\n");

  term.clearOutput();
  found = ondix::repeatersOf(kind, {strangers[1], good});
  EXPECT_EQ(found.size(), 1u);
  EXPECT_EQ(term.output(),
            "Passed over an unreadable Ondix marker in process 12 (/usr/bin/sox).\n");

  term.clearOutput();
  EXPECT_EQ(ondix::repeatersOf(kind, {good}).size(), 1u);
  EXPECT_EQ(term.output(), "");
}

TEST_F(SoXRepeaterTest, WindowActionsAreUnsupported) {
  ondix::SoXRepeater r(kind, record(3, prepared("a.wav", "b.wav", "", "x")));
  for (bool running : {false, true}) {
    try {
      r.setRunning(running);
      ADD_FAILURE() << "stop or start did not fail";
    } catch (const corekit::UnsupportedError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot stop or start x: a SoX repeater runs until it is closed");
    }
  }
  // A line to launch and stop is refused by its type word, before any launch.
  ondix::RepeaterRegistry kinds;
  kinds.registerClass(std::make_shared<ondix::SoXRepeaterKind>());
  ondix::ScopedRegistry scoped(kinds);
  EXPECT_THROW(ondix::checkLineStoppable("SoX a.wav b.wav :x"), corekit::UnsupportedError);
  EXPECT_THROW(ondix::checkLineStoppable("sox a.wav b.wav"), corekit::UnsupportedError);
  EXPECT_NO_THROW(ondix::checkLineStoppable("MME a b :y"));
  EXPECT_NO_THROW(ondix::checkLineStoppable("saved"));
  EXPECT_THROW(r.show(), corekit::UnsupportedError);
  EXPECT_THROW(r.hide(), corekit::UnsupportedError);
}

}  // namespace
