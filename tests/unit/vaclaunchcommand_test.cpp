// The launch command for MME and KS repeaters, driven against a VAC kind on a fake system
// whose started programs open fake Audio Repeater dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/launchcommand.h"
#include "commands/repeateractions.h"
#include "commands/repeaterlisting.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "fakedesktop.h"
#include "fakes.h"
#include "vac/vacoptions.h"
#include "vac/vacrepeater.h"

using ondix::IncludeDefaults;

namespace {

// Ends in a blank so that tests can append options directly; a launch without options is expected
// to end in that blank too.
const std::string kProgram = "\"C:\\Program Files\\Virtual Audio Cable\\audiorepeater.exe\" ";
const std::string kProgramKS = "\"C:\\Program Files\\Virtual Audio Cable\\audiorepeater_ks.exe\" ";

// Runs the real launch command against a registry with a VAC kind on a fake system and a fake SoX
// kind. The program file and both ini files lie in a temporary folder. Started programs are
// recorded in sys->starts, their windows live on the fake desktop, and saved entries are read back
// from disk.
class VACLaunchCommandTest : public ::testing::Test {
 protected:
  VACLaunchCommandTest() {
    exe = dir.write("app/ondix", "");
    registry.registerClass(vac);
    registry.registerClass(sox);
    start();
  }
  // Writes both configuration files and then initialises the configuration from them. The
  // constructor calls it with empty files; a test calls it again to replace them with its own
  // defaults and saved repeaters, before it launches anything.
  void start(const std::string& defaults = "", const std::string& user = "") {
    dir.write("app/ondix_defaults.ini", defaults);
    dir.write("app/ondix.ini", user);
    corekit::conf().init({exe, ""});
  }
  void answers(const std::vector<std::string>& lines) {
    // Ends the old terminal before the new one is built. A plain assignment would build the new
    // one while the old still existed, and destroy the old one last.
    term.reset();
    term = std::make_unique<fakes::ScriptedTerminal>(lines);
  }
  void launch(const std::string& line, IncludeDefaults d = IncludeDefaults::Yes) {
    ondix::launch(line, d);
  }
  // Reads ondix.ini from disk at each call, so it sees what a launch really wrote. Gives null when
  // the section or the entry is missing. The pointer leads into user_, so the next call makes it
  // invalid.
  const corekit::IniSection* saved(const std::string& name) const {
    user_ = corekit::readIniFile(dir / "app/ondix.ini");
    const corekit::IniSection* reps = user_.section("Repeaters");
    return reps ? reps->section(name) : nullptr;
  }
  // Needs at least one start, since back() on an empty vector is undefined.
  std::string lastCommandLine() const { return sys->starts.back().commandLine; }
  ondix::VACRepeater lastRepeater() const { return ondix::VACRepeater(*vac, sys->lastDialog()); }
  // Compares whole log entries, so a message to window 70 is not taken for one to window 7.
  bool closeWasPosted(platform::WindowHandle d) const {
    std::string close = "post 16 to " + std::to_string(d);
    return std::find(sys->desk.log.begin(), sys->desk.log.end(), close) != sys->desk.log.end();
  }

  fakes::TempFolder dir;
  std::string exe;
  // Shared with the VAC kind, so a test can change the devices and read the starts after the kind
  // is built. It must be declared before vac, whose initialiser uses it.
  std::shared_ptr<fakes::FakeVACSystem> sys = std::make_shared<fakes::FakeVACSystem>();
  std::shared_ptr<ondix::VACRepeaterKind> vac = std::make_shared<ondix::VACRepeaterKind>(sys);
  std::shared_ptr<fakes::FakeSoXKind> sox = std::make_shared<fakes::FakeSoXKind>();
  ondix::RepeaterRegistry registry;
  // Declared after the registry it refers to, so it is destroyed first.
  ondix::ScopedRegistry scope{registry};
  std::unique_ptr<fakes::ScriptedTerminal> term = std::make_unique<fakes::ScriptedTerminal>();
  // Keeps the sections alive that saved() points into; mutable because saved() is const.
  mutable corekit::IniSection user_;
};

// Two endpoints that both have a value add /AutoStart and a minimised window; otherwise the
// program opens in its default way. A single word becomes the window title as typed, with the type
// word added: "hall" gives hall:MME and ":hall" gives :hall:MME. The title follows the typed
// options and /AutoStart comes last.
TEST_F(VACLaunchCommandTest, WithoutDevicesTheWindowIsShownOrAutoStartedAndNothingSaved) {
  struct Case {
    std::string line, commandLine;
    platform::StartWindow window;
  };
  using platform::StartWindow;
  for (const Case& c : std::vector<Case>{
           {"mme", kProgram, StartWindow::ProgramDefault},
           {"ks hall", kProgramKS + "/WindowName:hall:KS", StartWindow::ProgramDefault},
           {"MME :hall", kProgram + "/WindowName::hall:MME", StartWindow::ProgramDefault},
           {"mme \"my hall\"", kProgram + "/WindowName:\"my hall:MME\"",
            StartWindow::ProgramDefault},
           {"mme /Input:x /Output:y", kProgram + "/Input:x /Output:y /AutoStart",
            StartWindow::MinimisedNoActivate},
           {"mme /Input:x /Output:y hall",
            kProgram + "/Input:x /Output:y /WindowName:hall:MME /AutoStart",
            StartWindow::MinimisedNoActivate},
           // One endpoint alone, or an empty one, is no reason to start by itself.
           {"mme /Input:x", kProgram + "/Input:x", StartWindow::ProgramDefault},
           {"mme /Input:x /Output:", kProgram + "/Input:x /Output", StartWindow::ProgramDefault},
           // What the user types for the title and the auto-start flag is dropped.
           {"mme /WindowName:foo /AutoStart /BufferMs:40", kProgram + "/BufferMs:40",
            StartWindow::ProgramDefault},
       }) {
    launch(c.line);
    EXPECT_EQ(lastCommandLine(), c.commandLine) << c.line;
    EXPECT_EQ(sys->starts.back().window, c.window) << c.line;
  }
  // Some of the launches above were named hall, but without device words a name is not saved.
  EXPECT_EQ(saved("hall"), nullptr);
}

// The name may be typed with or without its colon when it is the third word. The command line
// holds the title alone: the devices are not passed on it, yet the new window ends up running with
// both. The entry saves the full device names, not the short words l1 and mapper.
TEST_F(VACLaunchCommandTest, NamedLaunchWithDevicesStartsAndSaves) {
  for (const char* line : {"mme l1 mapper :hall", "mme l1 mapper hall"}) {
    launch(line);
    EXPECT_EQ(lastCommandLine(), kProgram + "/WindowName:hall:MME") << line;
    EXPECT_EQ(sys->starts.back().window, platform::StartWindow::MinimisedNoActivate);
    auto r = lastRepeater();
    EXPECT_EQ(ondix::statusWord(r.status()), "Running") << line;
    EXPECT_EQ(r.rawSource(), "Line 1 (Virtual Audio Cable)");
    EXPECT_EQ(r.rawDestination(), "Microsoft Sound Mapper");
    EXPECT_EQ(r.description(), "Running   MME  hall");
    const corekit::IniSection* entry = saved("hall");
    ASSERT_NE(entry, nullptr) << line;
    EXPECT_EQ(entry->value("Type"), "MME");
    EXPECT_EQ(entry->value("Options"),
              "/Input:\"Line 1 (Virtual Audio Cable)\" /Output:\"Microsoft Sound Mapper\"");
  }
}

// "mic" fits one input; "speakers (usb" is quoted for its blank and is long enough to leave out
// Speakers (HDMI).
TEST_F(VACLaunchCommandTest, UnnamedLaunchWithDevicesSavesNothing) {
  launch("mme mic \"speakers (usb\"");
  auto r = lastRepeater();
  EXPECT_EQ(ondix::statusWord(r.status()), "Running");
  EXPECT_EQ(r.rawSource(), "Microphone (USB Audio)");
  EXPECT_EQ(r.description(), "Running   MME  Microphone (USB Audio) to Speakers (USB Audio)");
  EXPECT_EQ(saved("mic"), nullptr);
  // Not even an empty Repeaters section may be written.
  EXPECT_EQ(corekit::readIniFile(dir / "app/ondix.ini").section("Repeaters"), nullptr);
}

TEST_F(VACLaunchCommandTest, KSUsesItsOwnShortNamesAndTheWindowsOwnLists) {
  // The lists differ on purpose: Virtual Cable 1 is an input but no output, so looking up m1 in
  // the wrong list could not give it.
  sys->ins = {"Virtual Cable 1", "Virtual Cable 2"};
  sys->outs = {"Virtual Cable 10", "Virtual Cable 2"};
  launch("ks m1 v2 :k");
  auto r = lastRepeater();
  EXPECT_EQ(r.rawSource(), "Virtual Cable 1");
  EXPECT_EQ(r.rawDestination(), "Virtual Cable 2");
  EXPECT_EQ(saved("k")->value("Options"), "/Input:\"Virtual Cable 1\" /Output:\"Virtual Cable 2\"");
  EXPECT_EQ(saved("k")->value("Type"), "KS");
}

// "mic" fits one device and raises no question, while "speakers" fits two outputs. Speakers (HDMI)
// sorts before Speakers (USB Audio), so the answer 1 picks it.
TEST_F(VACLaunchCommandTest, SeveralMatchesAreOfferedForChoice) {
  answers({"1"});  // the list is sorted
  launch("mme mic speakers");
#ifdef _WIN32
  // The prompt names the kind of device by the system the tests are built for, though the fake
  // desktop is the same on both.
  EXPECT_NE(term->output().find("Select the WaveOut Device"), std::string::npos);
#else
  EXPECT_NE(term->output().find("Select the PulseAudio sink"), std::string::npos);
#endif
  EXPECT_EQ(lastRepeater().rawDestination(), "Speakers (HDMI)");
}

// Devices are looked up after the window has opened, so a launch that fails there has already
// started a program and must close it again. The rows fail at the source, at the destination and
// at an unanswered choice.
TEST_F(VACLaunchCommandTest, AnyFailureAfterTheLaunchClosesTheNewRepeater) {
  struct Case {
    std::string line;
    std::vector<std::string> answers;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {"mme l1 nosuchdevice :hall", {}, "No matches found"},
           {"mme nosuchdevice mapper :hall", {}, "No matches found"},
           {"mme mic speakers :hall", {""}, "No option selected"},
       }) {
    answers(c.answers);
    try {
      launch(c.line);
      ADD_FAILURE() << c.line << " did not fail";
    } catch (const corekit::CommandError& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << c.line;
    }
    // Checks both that the window was asked to close and that it is gone.
    EXPECT_TRUE(closeWasPosted(sys->lastDialog())) << c.line;
    EXPECT_FALSE(sys->desk.isWindow(sys->lastDialog())) << c.line;
  }
  // Each line above gave the name hall, so an entry here would mean saving before the launch had
  // succeeded.
  EXPECT_EQ(saved("hall"), nullptr);
}

TEST_F(VACLaunchCommandTest, HungRepeaterIsEndedWhenItsLaunchFails) {
  // A single check keeps the wait short for a window that never closes.
  vac->waits.closeChecks = 1;
  // Stays open through the test, so that ending the wrong process would show in the list of
  // terminated ones.
  launch("mme l1 mapper");  // a first, healthy one
  size_t before = sys->starts.size();
  // The next window ignores WM_CLOSE: its process is ended.
  sys->desk.log.clear();
  // Set after the first launch, so the healthy repeater's window still closes when asked.
  sys->newDialogsOnClose = fakes::OnClose::Ignores;
  EXPECT_THROW(launch("mme l1 nosuchdevice"), corekit::CommandError);
  // Makes sure that the failed launch did start a program, so that back() below is the hung one
  // and not the first.
  ASSERT_EQ(sys->starts.size(), before + 1);
  EXPECT_EQ(sys->terminated, std::vector<int>{sys->starts.back().pid});
}

// A VAC line takes up to three words, so of "a b c d e" the message names the last two. Words and
// options are checked before the program is started, so a mistake leaves no window to close.
TEST_F(VACLaunchCommandTest, WordsAndOptionsFailBeforeAnythingStarts) {
  try {
    launch("mme a b c d e");
    ADD_FAILURE();
  } catch (const corekit::SyntaxError& e) {
    EXPECT_STREQ(e.what(),
                 "Too many words for a VAC repeater, which takes a source, a destination and a "
                 "name: d e");
  }
  try {
    launch("mme l1 mapper /Foo:1");
    ADD_FAILURE();
  } catch (const corekit::ValueError& e) {
    EXPECT_STREQ(e.what(), "Unsupported option: Foo:1");
  }
  EXPECT_THROW(launch("ks /CloseInstance"), corekit::ValueError);
  // Covers the three refused lines together.
  EXPECT_TRUE(sys->starts.empty());
}

// Default options are found in any letter case and written in their usual spelling: bufferms
// becomes /BufferMs. Input and windowname in the defaults are dropped, as those belong to a single
// launch.
TEST_F(VACLaunchCommandTest, DefaultsComeFirstWithoutTheirEndpointsAndTitle) {
  start(
      "[DefaultMMEOptions]\nbufferms = 50\nInput = Mic\nwindowname = "
      "x\n[DefaultKSOptions]\nBuffers = 4\n");
  launch("mme /Buffers:6");
  EXPECT_EQ(lastCommandLine(), kProgram + "/BufferMs:50 /Buffers:6");
  // A typed option replaces the default of the same name instead of following it, so /BufferMs
  // appears once.
  launch("mme /BufferMs:20");
  EXPECT_EQ(lastCommandLine(), kProgram + "/BufferMs:20");
  launch("ks");
  EXPECT_EQ(lastCommandLine(), kProgramKS + "/Buffers:4");
  // The caller can leave the defaults out, which gives the bare program.
  launch("mme", IncludeDefaults::No);
  EXPECT_EQ(lastCommandLine(), kProgram);
  launch("mme l1 mapper :hall");
  // The entry takes in the defaults that were in force, after the two endpoints.
  EXPECT_EQ(saved("hall")->value("Options"),
            "/Input:\"Line 1 (Virtual Audio Cable)\" /Output:\"Microsoft Sound Mapper\" "
            "/BufferMs:50");
}

// The entry changes type from SoX to MME in place: Type is overwritten, while a key the launch
// does not know, such as Note, stays.
TEST_F(VACLaunchCommandTest, SavingKeepsOtherKeysOfTheEntry) {
  start("", "[Repeaters]\n[[hall]]\nType = SoX\nInput = -d\nNote = mine\n");
  launch("mme l1 mapper :hall");
  const corekit::IniSection* entry = saved("hall");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->value("Type"), "MME");
  EXPECT_EQ(entry->value("Note"), "mine");
}

// A saved repeater launches with its own options and not the defaults, so /Buffers:9 must not
// appear. The title and /AutoStart stored in its options are dropped and made anew from the
// entry's name, so old:MME becomes hall:MME.
TEST_F(VACLaunchCommandTest, SavedRepeaterLaunchesWithItsDevicesAndStartsByItself) {
  start("[DefaultMMEOptions]\nBuffers = 9\n",
        "[Repeaters]\n[[hall]]\nType = MME\n"
        "Options = /Input:\"Line 1 (Virtual Audio Cable)\" /Output:Speakers /BufferMs:50 "
        "/AutoStart /WindowName:old:MME\n"
        "[[k]]\nType = KS\nOptions = \"\"\n");
  // An option belongs to the name before it: 40 replaces hall's saved 50, and k is launched
  // without it.
  launch("hall /BufferMs:40 k");
  ASSERT_EQ(sys->starts.size(), 2u);
  EXPECT_EQ(sys->starts[0].commandLine,
            kProgram +
                "/Input:\"Line 1 (Virtual Audio Cable)\" /Output:Speakers /BufferMs:40 "
                "/WindowName:hall:MME /AutoStart");
  EXPECT_EQ(sys->starts[0].window, platform::StartWindow::MinimisedNoActivate);
  // A saved repeater gets /AutoStart even without endpoints, unlike a typed line.
  EXPECT_EQ(sys->starts[1].commandLine, kProgramKS + "/WindowName:k:KS /AutoStart");
  // The temporary option is for this launch only.
  EXPECT_NE(saved("hall")->value("Options")->find("/BufferMs:50"), std::string::npos);
}

// An empty line offers the saved repeaters that are not loaded yet. With hall running, desk is the
// sole candidate; once both run, nothing is left and the launch fails.
TEST_F(VACLaunchCommandTest, SavedListLeavesOutLoadedRepeaters) {
  start("",
        "[Repeaters]\n[[hall]]\nType = MME\nOptions = \"\"\n[[desk]]\nType = KS\nOptions = \"\"\n");
  launch("hall");
  ASSERT_EQ(sys->starts.size(), 1u);
  launch("");  // only desk is left: launched without a question
  ASSERT_EQ(sys->starts.size(), 2u);
  EXPECT_EQ(sys->starts[1].commandLine, kProgramKS + "/WindowName:desk:KS /AutoStart");
  EXPECT_THROW(launch(""), corekit::CommandError);  // "No matches found"
}

// A saved type is read in any letter case, as typed type words are, and names the program
// by its canonical word; a type no kind has is refused.
TEST_F(VACLaunchCommandTest, SavedTypeInAnyCaseLaunchesAnUnknownOneIsRefused) {
  start("",
        "[Repeaters]\n[[odd]]\nType = Foo\nOptions = \"\"\n"
        "[[low]]\nType = ks\nOptions = \"\"\n");
  // Refused before any program is started, as the empty list of starts shows.
  EXPECT_THROW(launch("odd"), corekit::ValueError);
  EXPECT_TRUE(sys->starts.empty());
  launch("low");
  ASSERT_EQ(sys->starts.size(), 1u);
  EXPECT_EQ(sys->starts[0].commandLine, kProgramKS + "/WindowName:low:KS /AutoStart");
}

TEST_F(VACLaunchCommandTest, ListingAndActionsSeeVACRepeatersFirst) {
  launch("mme l1 mapper :hall");
  launch("ks /Input:x /Output:y k");
  sox->ins = {"Mic"};
  auto listing = ondix::listRepeaters("");
  // k was launched after hall but is listed first.
  EXPECT_NE(listing.find("Loaded repeaters (2):\n    Running   KS   k\n    Running   MME  hall"),
            std::string::npos)
      << listing;
  EXPECT_EQ(ondix::listRepeaters("-f l1"), "Matching repeaters (1):\n    Running   MME  hall");
  answers({});
  // Stopping leaves the window open, so hall stays in the list and is found by its new status.
  ondix::applyAction(
      "hall", [](ondix::Repeater& r) { r.setRunning(false); }, "Stopping");
  EXPECT_EQ(ondix::listRepeaters("stopped"), "Matching repeaters (1):\n    Stopped   MME  hall");
  // "all" takes in the stopped repeater as well as the other one, so the list ends up empty.
  ondix::applyAction(
      "all", [](ondix::Repeater& r) { r.close(); }, "Closing");
  EXPECT_EQ(ondix::listRepeaters(""), "Loaded repeaters: 0");
}

}  // namespace
