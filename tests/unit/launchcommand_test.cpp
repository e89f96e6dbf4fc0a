/*
 * Runs launch lines through ondix::launch, do_launch and selectDevs and compares what comes out
 * with fixed expectations. Each test goes from configuration files in a temporary folder, through
 * a registry of fake repeater kinds, to three observable ends: the launches the SoX fake recorded,
 * the Repeaters section written to ondix.ini, and the type and text of a thrown error. The fixture
 * owns all of this state, so a test has to call start() and answers() before the line that depends
 * on them. Failure tests often also check that nothing was launched or saved.
 */
#include "commands/launchcommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "fakes.h"
#include "ondixcmd.h"
#include "platform/audiodev.h"
#include "repeaters/selectdevs.h"
#include "sox/soxfxcommand.h"
#include "sox/soxinstall.h"

using ondix::IncludeDefaults;

namespace {

// Compares whole words and ignores their position, so a test can find "1024" without knowing which
// option it follows.
bool holds(const std::vector<std::string>& words, const std::string& w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

// A portable program folder with its two configuration files, a registry holding a
// window-like kind (for loaded repeaters with names) and a recording SoX kind, and a
// terminal that answers questions from a script.
class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest() {
    exe = dir.write("app/ondix", "");
    registry.registerClass(loaded);
    registry.registerClass(sox);
    sox->ins = {"Mic A", "Mic B", "Line 1 (Virtual Audio Cable)"};
    sox->outs = {"Speakers", "Line 1 (Virtual Audio Cable)", "Line 10 (Virtual Audio Cable)"};
    start();
  }

  // (Re)starts the configuration with these file contents.
  void start(const std::string& defaults = "", const std::string& user = "") {
    // Both files are written before init, so the configuration starts from these contents. An
    // argument left out empties its file, which means a second start() keeps nothing from the
    // first.
    dir.write("app/ondix_defaults.ini", defaults);
    dir.write("app/ondix.ini", user);
    corekit::conf().init({exe, ""});
  }
  void answers(const std::vector<std::string>& lines) {
    // The old terminal is destroyed before the new one is built. With the assignment alone, both
    // would exist for a moment and the old destructor would run last. Replacing the terminal also
    // drops its text, so output() covers only what came after the latest answers() call.
    term.reset();
    term = std::make_unique<fakes::ScriptedTerminal>(lines);
  }
  // Reads the file from disk instead of asking the configuration, so the tests check what was
  // really written.
  corekit::IniSection userFile() const { return corekit::readIniFile(dir / "app/ondix.ini"); }
  // The result points into user_, which the next call overwrites, so use one entry before asking
  // for another. It is null both when the file has no Repeaters section and when the section lacks
  // this name.
  const corekit::IniSection* saved(const std::string& name) const {
    user_ = userFile();
    const corekit::IniSection* reps = user_.section("Repeaters");
    return reps ? reps->section(name) : nullptr;
  }
  std::string output() const { return term->output(); }

  fakes::TempFolder dir;
  std::string exe;
  std::shared_ptr<fakes::FakeKind> loaded =
      std::make_shared<fakes::FakeKind>("VACRepeater", std::vector<std::string>{"MME", "KS"});
  std::shared_ptr<fakes::FakeSoXKind> sox = std::make_shared<fakes::FakeSoXKind>();
  ondix::RepeaterRegistry registry;
  // Declared after registry because it holds on to it: members are destroyed in reverse order, so
  // the scope ends while the registry is still alive.
  ondix::ScopedRegistry scope{registry};
  std::unique_ptr<fakes::ScriptedTerminal> term = std::make_unique<fakes::ScriptedTerminal>();
  // Keeps the parsed file alive behind the pointer saved() returns; mutable because saved() is
  // const.
  mutable corekit::IniSection user_;
};

// ---- Dispatch and the SoX launch's words ----------------------------------------------

TEST_F(LaunchTest, SoXTypeWordInAnyLetterCase) {
  for (const char* line : {"sox in.wav out.wav", "SOX in.wav out.wav", "SoX in.wav out.wav"})
    ondix::launch(line, IncludeDefaults::Yes);
  ASSERT_EQ(sox->launches.size(), 3u);
  for (const auto& l : sox->launches) {
    EXPECT_EQ(l.source, "in.wav");
    EXPECT_EQ(l.destination, "out.wav");
    EXPECT_EQ(l.name, "");
  }
}

// The refusal depends on the type word alone. A bare "mme" gets the same text as a full line, not
// a complaint about missing endpoints, and the message spells the type in capitals however it was
// typed.
TEST_F(LaunchTest, WindowKindsAnswerThatTheyAreNotAvailable) {
  struct Case {
    std::string line;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {"mme", "MME repeaters are not available on this system"},
           {"Mme l1 mapper :hall", "MME repeaters are not available on this system"},
           {"ks hall", "KS repeaters are not available on this system"},
           {"KS /Input:x /Output:y", "KS repeaters are not available on this system"}}) {
    try {
      ondix::launch(c.line, IncludeDefaults::Yes);
      // ADD_FAILURE records a failure without throwing, so the catch below does not hide it. An
      // exception of another type escapes the handler and fails the test as well.
      ADD_FAILURE() << c.line << " did not fail";
    } catch (const corekit::UnsupportedError& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << c.line;
    }
  }
  EXPECT_TRUE(sox->launches.empty());
  EXPECT_EQ(userFile().section("Repeaters"), nullptr);
}

TEST_F(LaunchTest, ShortcutCommandsPutTheirTypeWordInFront) {
  ondix::OndixCmd cmd(corekit::conf());
  // One shortcut for each type word of each registered kind.
  for (const char* word : {"sox", "mme", "ks"}) ASSERT_NE(cmd.command(word), nullptr) << word;
  // The shortcut gets only the rest of the line, so this has to act like "sox in.wav out.wav
  // :take". The name "take" shows that the colon word still reaches the launch grammar.
  cmd.command("sox")->run("in.wav out.wav :take");
  ASSERT_EQ(sox->launches.size(), 1u);
  EXPECT_EQ(sox->launches[0].name, "take");
  EXPECT_THROW(cmd.command("mme")->run(""), corekit::UnsupportedError);
  EXPECT_THROW(cmd.command("ks")->run("hall"), corekit::UnsupportedError);
}

TEST_F(LaunchTest, SoXNeedsSourceAndDestination) {
  for (const char* line : {"sox", "sox in.wav"})
    EXPECT_THROW(ondix::launch(line, IncludeDefaults::Yes), corekit::CommandError) << line;
  EXPECT_TRUE(sox->launches.empty());
}

// The open quote takes in the rest of the line, the name included. The error is a ValueError, not
// the CommandError for missing endpoints, so splitting into words fails before the endpoints are
// counted.
TEST_F(LaunchTest, UnclosedQuoteFailsBeforeAnything) {
  EXPECT_THROW(ondix::launch("sox \"in.wav out.wav :x", IncludeDefaults::Yes), corekit::ValueError);
  EXPECT_TRUE(sox->launches.empty());
}

// In the first line ":night" becomes the name and leaves the arguments, while ":late" stays among
// them. In the second line a lone ":" carries no name, so the launch is unnamed and the colon is
// kept as an ordinary word.
TEST_F(LaunchTest, FirstColonWordNamesLaterOnesStayOptions) {
  ondix::launch("sox in.wav out.wav vol 2 :night :late", IncludeDefaults::Yes);
  ondix::launch("sox in.wav out.wav : vol 2", IncludeDefaults::Yes);
  ASSERT_EQ(sox->launches.size(), 2u);
  EXPECT_EQ(sox->launches[0].name, "night");
  EXPECT_TRUE(holds(sox->launches[0].arguments, ":late"));
  EXPECT_FALSE(holds(sox->launches[0].arguments, ":night"));
  EXPECT_EQ(sox->launches[1].name, "");
  EXPECT_TRUE(holds(sox->launches[1].arguments, ":"));
}

TEST_F(LaunchTest, TypedOptionsReplaceDefaultsAndDefaultsCanBeLeftOut) {
  start("[DefaultSoXOptions]\nall = --buffer 1024\n");
  ondix::launch("sox in.wav out.wav --buffer 2048", IncludeDefaults::Yes);
  ondix::launch("sox in.wav out.wav", IncludeDefaults::Yes);
  ondix::launch("sox in.wav out.wav", IncludeDefaults::No);
  ASSERT_EQ(sox->launches.size(), 3u);
  // The three launches differ in one thing each: a typed 2048 pushes out the default 1024, a plain
  // line receives 1024, and IncludeDefaults::No leaves the option out altogether.
  EXPECT_TRUE(holds(sox->launches[0].arguments, "2048"));
  EXPECT_FALSE(holds(sox->launches[0].arguments, "1024"));
  EXPECT_TRUE(holds(sox->launches[1].arguments, "1024"));
  EXPECT_FALSE(holds(sox->launches[2].arguments, "--buffer"));
}

// The switch is read at each call, so one interpreter gives both results for the same line once
// its field changes.
TEST_F(LaunchTest, InterpreterSwitchDecidesAboutDefaults) {
  start("[DefaultSoXOptions]\nall = --buffer 1024\n");
  ondix::OndixCmd cmd(corekit::conf());
  cmd.launchDefaults = IncludeDefaults::No;
  ondix::do_launch(cmd, "SoX in.wav out.wav");
  cmd.launchDefaults = IncludeDefaults::Yes;
  ondix::do_launch(cmd, "SoX in.wav out.wav");
  ASSERT_EQ(sox->launches.size(), 2u);
  EXPECT_FALSE(holds(sox->launches[0].arguments, "--buffer"));
  EXPECT_TRUE(holds(sox->launches[1].arguments, "--buffer"));
}

// ---- Saving a named SoX repeater -------------------------------------------------------

TEST_F(LaunchTest, NamedLaunchSavesChosenDevicesAndEffects) {
  start("[DefaultSoXOptions]\nall = --buffer 1024\n");
  ondix::launch("sox -d l1 :night vol 2", IncludeDefaults::Yes);
  ASSERT_EQ(sox->launches.size(), 1u);
  EXPECT_EQ(sox->launches[0].destination, "Line 1 (Virtual Audio Cable)");
  const corekit::IniSection* night = saved("night");
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->value("Type"), "SoX");
  EXPECT_EQ(night->value("Input"), "-d");
  EXPECT_EQ(night->value("Output"), "Line 1 (Virtual Audio Cable)");
  // The saved options hold the defaults already merged in, before the typed effects. This is why a
  // saved repeater can later be launched without adding defaults again. The leading blank is part
  // of the expected value.
  EXPECT_EQ(night->value("Options"), " --buffer 1024 vol 2");
  // The merged view sees it at once.
  EXPECT_EQ(corekit::conf().get("Repeaters", "night"), std::nullopt);
  ASSERT_NE(corekit::conf().merged().section("Repeaters"), nullptr);
  EXPECT_NE(corekit::conf().merged().section("Repeaters")->section("night"), nullptr);
}

// Saving over an existing entry replaces the keys it writes, so Type turns from MME to SoX, and
// leaves foreign keys such as Note alone.
TEST_F(LaunchTest, SavingKeepsOtherKeysOfTheEntry) {
  start("", "[Repeaters]\n[[night]]\nType = MME\nNote = kept\n");
  ondix::launch("sox in.wav out.wav :night", IncludeDefaults::Yes);
  const corekit::IniSection* night = saved("night");
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->value("Type"), "SoX");
  EXPECT_EQ(night->value("Note"), "kept");
  EXPECT_EQ(night->value("Options"), "");
}

// The second line has a name, so only the failed launch can keep it out of the file: saving has to
// come after a successful launch.
TEST_F(LaunchTest, NothingIsSavedWithoutNameOrWhenTheLaunchFails) {
  ondix::launch("sox in.wav out.wav", IncludeDefaults::Yes);
  sox->failLaunch = true;
  EXPECT_THROW(ondix::launch("sox in.wav out.wav :broken", IncludeDefaults::Yes),
               corekit::ValueError);
  EXPECT_EQ(userFile().section("Repeaters"), nullptr);
}

TEST_F(LaunchTest, CancelledDeviceChoiceLaunchesNothing) {
  // "mic" fits both Mic A and Mic B, so a question is asked, and the empty reply cancels it. The
  // error then leaves launch() before anything is started or saved.
  answers({""});
  EXPECT_THROW(ondix::launch("sox mic speakers :x", IncludeDefaults::Yes), corekit::CommandError);
  EXPECT_TRUE(sox->launches.empty());
  EXPECT_EQ(userFile().section("Repeaters"), nullptr);
}

// ---- Device selection ------------------------------------------------------------------

TEST_F(LaunchTest, DeviceSelectionCases) {
  struct Case {
    std::string source, destination;
    std::vector<std::string> answers;
    std::string wantSource, wantDestination;  // empty: a failure is expected
    std::string failure;
  };
  const std::vector<Case> cases = {
      // Non-device endpoints stay as typed, without a question.
      {"-d", "out.wav", {}, "-d", "out.wav", ""},
      {"|cat in.raw", "-n", {}, "|cat in.raw", "-n", ""},
      {"http://host/a", "take.", {}, "http://host/a", "take.", ""},
      // Short names are translated; one match is taken even when it only contains the typed text.
      {"-d", "l1", {}, "-d", "Line 1 (Virtual Audio Cable)", ""},
      {"mic a", "speak", {}, "Mic A", "Speakers", ""},
      // Several matches: a numbered choice in sorted order; an exact name gets no preference.
      {"mic", "-n", {"2"}, "Mic B", "-n", ""},
      {"-n", "Line 1", {"1"}, "-n", "Line 1 (Virtual Audio Cable)", ""},
      {"nosuch", "speakers", {}, "", "", "No matches found"},
      {"-d", "nosuch", {}, "", "", "No matches found"},
      {"mic", "-n", {""}, "", "", "No option selected"},
  };
  for (const Case& c : cases) {
    // A new terminal for each case keeps unused answers from reaching the next one.
    answers(c.answers);
    SCOPED_TRACE(c.source + " -> " + c.destination);
    if (c.wantSource.empty()) {
      try {
        ondix::selectDevs(c.source, c.destination, *sox, ondix::soxEndpointShape);
        ADD_FAILURE() << "no failure";
      } catch (const corekit::CommandError& e) {
        EXPECT_EQ(std::string(e.what()), c.failure);
      }
      continue;
    }
    auto chosen = ondix::selectDevs(c.source, c.destination, *sox, ondix::soxEndpointShape);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->source, c.wantSource);
    EXPECT_EQ(chosen->destination, c.wantDestination);
  }
}

// The heading names the direction as the system's sound layer does.
TEST_F(LaunchTest, ChoiceListShowsItsHeading) {
#ifdef _WIN32
  const std::string inHeading = "Select the WaveIn Device";
  const std::string outHeading = "Select the WaveOut Device";
#else
  const std::string inHeading = "Select the PulseAudio source";
  const std::string outHeading = "Select the PulseAudio sink";
#endif
  // The list appears only when several devices match, so the specs are chosen to be ambiguous:
  // "line" fits two outputs and "mic" two inputs. The other endpoint is a non-device, which leaves
  // one question in each call.
  answers({"1"});
  ondix::selectDevs("-d", "line", *sox, ondix::soxEndpointShape);
  EXPECT_NE(output().find(outHeading), std::string::npos) << output();
  answers({"1"});
  ondix::selectDevs("mic", "-n", *sox, ondix::soxEndpointShape);
  EXPECT_NE(output().find(inHeading), std::string::npos) << output();
}

// "BÜRO" finds "Lautsprecher (Büro)": device names ignore letter case by the Unicode rules.
TEST_F(LaunchTest, DeviceMatchingFoldsLetterCaseByUnicodeRules) {
  // The names are UTF-8 bytes: the small ü is C3 BC and the capital Ü is C3 9C. Folding only ASCII
  // letters would leave these bytes different and find no match; the same holds for ö (C3 B6) and
  // Ö (C3 96).
  sox->outs = {"Lautsprecher (B\xC3\xBCro)", "Kopfh\xC3\xB6rer"};
  auto chosen = ondix::selectDevs("-d", "B\xC3\x9CRO", *sox, ondix::soxEndpointShape);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->destination, "Lautsprecher (B\xC3\xBCro)");
  chosen = ondix::selectDevs("-d", "KOPFH\xC3\x96R", *sox, ondix::soxEndpointShape);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->destination, "Kopfh\xC3\xB6rer");
}

// Without the shape argument a spec has to name a device, so "in.wav" is searched among the inputs
// and fails, although the same text passes as a file when soxEndpointShape is given.
TEST_F(LaunchTest, FileLikeSpecsMustMatchDevicesWhenNotAllowed) {
  EXPECT_THROW(ondix::selectDevs("in.wav", "speakers", *sox), corekit::CommandError);
}

// PulseAudio device names hold dots, so a part of one looks like a file name. Where names
// may look like files, a spec contained in a device name of its direction is a device;
// only one that matches no device is a file. Elsewhere the file rule decides at once.
TEST_F(LaunchTest, FileShapedSpecsAreDevicesWhenADeviceNameHoldsThem) {
  sox->ins = {"alsa_output.sink.out.monitor", "alsa_output.other.out.monitor",
              "alsa_input.usb-nice-Mic.analog-stereo"};
  sox->outs = {"alsa_output.sink.out", "alsa_output.other.out"};
  // Decided at run time, so one table serves both kinds of platform. Where it is false, every case
  // expects both specs back unchanged and gets no answers.
  const bool dotted = platform::deviceNameShape() == platform::DeviceNameShape::MayLookLikeFile;
  struct Case {
    std::string source, destination;
    std::vector<std::string> answers;         // where names may look like files
    std::string wantSource, wantDestination;  // there; elsewhere both stay as typed
    std::string failure;                      // there, instead of a choice
  };
  // "sink.out.monitor" is in one input, but "out.monitor" is in two. Sorted,
  // "alsa_output.other.out.monitor" comes first, so answer 2 picks the sink one. "out.out" looks
  // close to the output names but is contained in none, so it stays a file.
  const std::vector<Case> cases = {
      // A part with dots: one match is taken at once, letter case ignored.
      {"sink.out.monitor",
       "SINK.OUT",
       {},
       "alsa_output.sink.out.monitor",
       "alsa_output.sink.out",
       ""},
      {"usb-nice-Mic.analog",
       "take.wav",
       {},
       "alsa_input.usb-nice-Mic.analog-stereo",
       "take.wav",
       ""},
      // Several devices hold it: the numbered choice, in sorted order.
      {"out.monitor", "rec/x.wav", {"2"}, "alsa_output.sink.out.monitor", "rec/x.wav", ""},
      {"a.wav", "out.out", {}, "a.wav", "out.out", ""},
      {"out.monitor", "b.wav", {""}, "", "", "No option selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.destination);
    answers(dotted ? c.answers : std::vector<std::string>{});
    // The failure comes from an empty reply to a question, which is asked only where names may
    // look like files. Elsewhere the same case falls through to the check that both specs stay as
    // typed.
    if (dotted && !c.failure.empty()) {
      try {
        ondix::selectDevs(c.source, c.destination, *sox, ondix::soxEndpointShape);
        ADD_FAILURE() << "no failure";
      } catch (const corekit::CommandError& e) {
        EXPECT_EQ(std::string(e.what()), c.failure);
      }
      continue;
    }
    auto chosen = ondix::selectDevs(c.source, c.destination, *sox, ondix::soxEndpointShape);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->source, dotted ? c.wantSource : c.source);
    EXPECT_EQ(chosen->destination, dotted ? c.wantDestination : c.destination);
  }
  // Pipes, "-d", "-n" and URLs are never devices, even when a device name holds them.
  answers({});
  // "-n" really is contained in "alsa_input.usb-nice-Mic.analog-stereo", so a plain substring
  // search would wrongly turn it into that microphone.
  auto chosen = ondix::selectDevs("-n", "|cat", *sox, ondix::soxEndpointShape);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->source, "-n");
  EXPECT_EQ(chosen->destination, "|cat");
}

// A spec that can only be a device needs the device list: a failure to list is the
// command's failure, not "No matches found". A file needs no list: a name that may be a
// device or a file is a file when the devices cannot be listed.
TEST_F(LaunchTest, DeviceListFailureStaysAFailureForDevices) {
  // Both directions throw, as destinationDevices() calls sourceDevices(). Translation still works,
  // so a failure can come only from listing the devices.
  struct FailingDevices : ondix::DeviceLister {
    std::string translateSpecialDeviceNames(const std::string& s) const override { return s; }
    std::vector<std::string> sourceDevices() const override {
      throw corekit::IOError("The sound server (PulseAudio) cannot be reached: Timeout");
    }
    std::vector<std::string> destinationDevices() const override { return sourceDevices(); }
  } failing;
  EXPECT_THROW(ondix::selectDevs("sink", "-n", failing, ondix::soxEndpointShape), corekit::IOError);
  EXPECT_THROW(ondix::selectDevs("-d", "sink", failing, ondix::soxEndpointShape), corekit::IOError);
  auto chosen = ondix::selectDevs("in.wav", "out.wav", failing, ondix::soxEndpointShape);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->source, "in.wav");
  EXPECT_EQ(chosen->destination, "out.wav");
  // A path is a file at once: files alone need no sound server.
  chosen = ondix::selectDevs("/rec/in.raw", "rec/out.wav", failing, ondix::soxEndpointShape);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->source, "/rec/in.raw");
  EXPECT_EQ(chosen->destination, "rec/out.wav");
}

// ---- Saved repeaters -------------------------------------------------------------------

constexpr const char* kSaved =
    "[Repeaters]\n"
    "[[night]]\nType = sox\nInput = -d\nOutput = Speakers\nOptions = \" vol 2\"\n"
    "[[day]]\nType = SoX\nInput = in.wav\nOutput = out.wav\nOptions = \"\"\n"
    "[[hall]]\nType = MME\nOptions = /BufferMs:40\n";

// The saved type is written "sox" and still finds the SoX kind. The extra word "/ignored" is
// neither looked up as a second name nor passed on, and the configured --buffer default stays out
// because the entry is launched as stored.
TEST_F(LaunchTest, SavedSoXRepeaterLaunchesAsSavedWithoutDefaults) {
  start("[DefaultSoXOptions]\nall = --buffer 1024\n", kSaved);
  ondix::launch("night /ignored", IncludeDefaults::Yes);
  ASSERT_EQ(sox->launches.size(), 1u);
  const auto& l = sox->launches[0];
  EXPECT_EQ(l.source, "-d");
  EXPECT_EQ(l.destination, "Speakers");
  EXPECT_EQ(l.name, "night");
  EXPECT_TRUE(holds(l.arguments, "vol"));
  EXPECT_FALSE(holds(l.arguments, "--buffer"));
  EXPECT_FALSE(holds(l.arguments, "/ignored"));
}

// Each name is looked up when its turn comes, not all in advance: "day" is already launched when
// "Night" fails, and the valid "night" after it is never reached.
TEST_F(LaunchTest, SavedNamesAreExactAndLaunchedLeftToRight) {
  start("", kSaved);
  try {
    ondix::launch("day Night night", IncludeDefaults::Yes);
    ADD_FAILURE() << "Night was launched";
  } catch (const corekit::CommandError& e) {
    EXPECT_EQ(std::string(e.what()), "No saved repeater named Night");
  }
  ASSERT_EQ(sox->launches.size(), 1u);
  EXPECT_EQ(sox->launches[0].name, "day");
}

TEST_F(LaunchTest, SavedWindowRepeaterIsNotAvailable) {
  start("", kSaved);
  try {
    ondix::launch("hall /BufferMs:50", IncludeDefaults::Yes);
    ADD_FAILURE() << "hall was launched";
  } catch (const corekit::UnsupportedError& e) {
    EXPECT_EQ(std::string(e.what()), "MME repeaters are not available on this system");
  }
}

// An empty line would offer the saved repeaters; with none saved it fails with the same error type
// as an unknown name.
TEST_F(LaunchTest, NoSavedSectionMeansNoSavedRepeater) {
  EXPECT_THROW(ondix::launch("night", IncludeDefaults::Yes), corekit::CommandError);
  EXPECT_THROW(ondix::launch("", IncludeDefaults::Yes), corekit::CommandError);
}

// Saved repeaters are hidden by name alone: the loaded "night" is an MME repeater, yet it hides
// the saved SoX entry of that name. That leaves "day" and "dusk", and the answer "all" launches
// both.
TEST_F(LaunchTest, LaunchWithoutWordsOffersSavedRepeatersNotLoaded) {
  start("",
        "[Repeaters]\n[[night]]\nType = SoX\nInput = a.wav\nOutput = b.wav\nOptions = \"\"\n"
        "[[day]]\nType = SoX\nInput = c.wav\nOutput = d.wav\nOptions = \"\"\n"
        "[[dusk]]\nType = SoX\nInput = e.wav\nOutput = f.wav\nOptions = \"\"\n");
  // Loaded names are compared exactly: "Dusk" does not hide "dusk".
  loaded->add({"MME", "night"});
  loaded->add({"MME", "Dusk"});
  answers({"all"});
  ondix::launch("", IncludeDefaults::Yes);
  ASSERT_EQ(sox->launches.size(), 2u);
  EXPECT_EQ(sox->launches[0].name, "day");
  EXPECT_EQ(sox->launches[1].name, "dusk");
  EXPECT_NE(output().find("Select Repeaters To Launch"), std::string::npos);
}

TEST_F(LaunchTest, LaunchWithoutWordsTakesALoneCandidateAndRefusesNone) {
  start("",
        "[Repeaters]\n[[night]]\nType = SoX\nInput = a.wav\nOutput = b.wav\nOptions = \"\"\n"
        "[[day]]\nType = SoX\nInput = c.wav\nOutput = d.wav\nOptions = \"\"\n");
  loaded->add({"SoX", "night"});
  ondix::launch("", IncludeDefaults::Yes);  // no question: the terminal has no answers
  ASSERT_EQ(sox->launches.size(), 1u);
  EXPECT_EQ(sox->launches[0].name, "day");
  // With "day" loaded too, no candidate is left, and the launch fails instead of showing an empty
  // list.
  loaded->add({"SoX", "day"});
  try {
    ondix::launch("", IncludeDefaults::Yes);
    ADD_FAILURE() << "launched although all are loaded";
  } catch (const corekit::CommandError& e) {
    EXPECT_EQ(std::string(e.what()), "No matches found");
  }
}

// ---- The effect chain ------------------------------------------------------------------

TEST_F(LaunchTest, EffectChainGoesToStandardOutput) {
  ondix::showEffectChain("h100  l3000");
  EXPECT_EQ(output(), "highpass 100 lowpass 3000\n");
  // Cleared so that the next comparison sees only the second chain's text.
  term->clearOutput();
  // The first two values of the nr word, 3:0 and 0:1, become the trim of the profile line, and
  // 0.21 becomes the noisered amount. The effect in front of it, "vol 2", appears in both lines,
  // so the profile is taken from sound treated the same way.
  ondix::showEffectChain("vol 2 nr3:0,0:1,0.21");
  EXPECT_EQ(output(), "vol 2 noisered - 0.21\nProfile effects: trim 3:0 0:1 vol 2 noiseprof -\n");
  EXPECT_THROW(ondix::showEffectChain("eqs..-3"), corekit::ValueError);
}

}  // namespace
