// Devices followed by their Windows endpoint id through real launches, against stand-in
// device lists: MME names cut at 31 characters that two devices share, and a device that
// Windows renames ("2- Speakers (...)"). Under Wine an endpoint's MME name and id cannot
// change while a watch runs (its device lists are read once per process), so the rule that
// watch follows too is checked here, as launch and apply follow it.
#include "repeaters/devicefollow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/launchcommand.h"
#include "commands/repeatershell.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "corekit/select.h"
#include "fakes.h"
#include "platform/audiodev.h"
#include "repeaters/audiodevices.h"
#include "watch/systemworld.h"

namespace {

using ondix::IncludeDefaults;
using platform::AudioDevice;

constexpr const char* kShared = "Speakers (Acme USB Audio Device";  // 31 characters
// The prefix takes three of the 31 characters, so "ice" falls off the end. The old name therefore
// cannot be recovered by stripping "2- " from the new one; only the endpoint id links the two.
constexpr const char* kRenamed = "2- Speakers (Acme USB Audio Dev";
const std::string kFront = "{0.0.0.00000000}.{3127CF8D-9C2D-4FF1-8979-D93C5AED56F3}";
const std::string kRear = "{0.0.0.00000000}.{CB3874F3-09A3-4E34-9120-8399D4AEAEF7}";

// The endpoint id is the only property given, so the identity of such a device is "endpoint "
// followed by its id.
AudioDevice endpoint(const std::string& name, const std::string& id, const std::string& full) {
  return {name, {{platform::kEndpointIdProperty, id}}, platform::Monitor::No, full};
}

const AudioDevice front = endpoint(kShared, kFront, "Speakers (Acme USB Audio Device Front)");
const AudioDevice rear = endpoint(kShared, kRear, "Speakers (Acme USB Audio Device Rear)");
// The same id as front under another name is what makes this a rename and not a new device.
const AudioDevice frontRenamed =
    endpoint(kRenamed, kFront, "2- Speakers (Acme USB Audio Device Front)");
const AudioDevice mic = endpoint("Microphone (Acme)", "{0.0.1.00000000}.{M}", "");

class WindowsFollowTest : public ::testing::Test {
 protected:
  WindowsFollowTest() { registry.registerClass(sox); }

  // The configuration with this user file, the system with these output devices.
  void start(const std::string& user, const std::vector<AudioDevice>& outputs) {
    // Both ini files are written beside the executable's path before init is called with that
    // path.
    dir.write("app/ondix_defaults.ini", "");
    dir.write("app/ondix.ini", user);
    corekit::conf().init({exe, ""});
    outs = outputs;
    sox->ins = {mic.name};
    // The fake outlives a single start() when a test loops over cases, so names from the previous
    // case have to go first.
    sox->outs.clear();
    // The fake gets the names in the same order as the device list, duplicates included, because
    // the order decides which device a shared name opens.
    for (const auto& d : outputs) sox->outs.push_back(d.name);
  }
  // Reads the user file from disk again instead of asking the loaded configuration, so it sees
  // what a launch really saved. A missing section or key gives an empty string.
  std::string remembered(const std::string& name) const {
    corekit::IniSection user = corekit::readIniFile(dir / "app/ondix.ini");
    const corekit::IniSection* devices = user.section("Devices");
    const corekit::IniSection* outputs = devices ? devices->section("Outputs") : nullptr;
    return outputs ? outputs->value(name).value_or("") : "";
  }

  fakes::TempFolder dir;
  // Declared after dir, as members are initialised in order of declaration and this one writes
  // into that folder.
  std::string exe = dir.write("app/ondix", "");
  std::vector<AudioDevice> outs;
  // The function reads outs when it is called, so a later start() changes the devices without
  // rebuilding this member.
  ondix::StandInDevices devices{[this](platform::Direction d) {
    return d == platform::Direction::Input ? std::vector<AudioDevice>{mic} : outs;
  }};
  // Shared with the registry, so a test can set the device names and inspect the launches of the
  // very object that launch() uses.
  std::shared_ptr<fakes::FakeSoXKind> sox = std::make_shared<fakes::FakeSoXKind>();
  ondix::RepeaterRegistry registry;
  // Declared after registry, which it refers to, and so destroyed before it.
  ondix::ScopedRegistry scope{registry};
};

TEST_F(WindowsFollowTest, LaunchesFollowTheEndpointAndNeverGuessASharedName) {
  enum class Asking { No, Yes };
  struct Case {
    const char* what;
    std::string rememberedId;  // remembered for the shared name; empty: nothing
    std::vector<AudioDevice> outputs;
    std::string launch;  // a saved name, or a line
    Asking asking;
    std::vector<std::string> answers;
    std::string destination;      // launched on; empty: refused
    std::string says;             // in the output, or the refusal
    std::string rememberedAfter;  // the endpoint remembered for the destination
  };
  const std::string saved = std::string("Output = ") + kShared + "\n";
  const std::string moved = std::string("desk: ") + kShared + " is now " + kRenamed +
                            ", the same device (endpoint " + kFront + ")";
  const std::string frontShown = std::string(kShared) + " [" + front.fullName + "]";
  const std::string rearShown = std::string(kShared) + " [" + rear.fullName + "]";
  // A repeater opens the first device listed under a name, which decides these cases. In the
  // first, the file links the shared name to kFront, which is now listed under kRenamed, so the
  // launch goes there and kFront is remembered under the new name. Where the wanted device comes
  // second under a shared name, launching would open the wrong one, so it is refused even if the
  // user picked it with "2".
  const Case cases[] = {
      {"renamed 2-: followed by its endpoint, not to the device now holding the old name",
       kFront,
       {frontRenamed, rear},
       "desk",
       Asking::No,
       {},
       kRenamed,
       moved,
       kFront},
      {"renamed, through a line as apply runs it",
       kFront,
       {rear, frontRenamed},
       std::string("SoX \"Microphone (Acme)\" \"") + kShared + "\" :desk",
       Asking::No,
       {},
       kRenamed,
       moved,
       kFront},
      {"a shared name whose first device is the remembered one",
       kFront,
       {front, rear},
       "desk",
       Asking::No,
       {},
       kShared,
       "",
       kFront},
      {"a shared name whose remembered device comes second",
       kRear,
       {front, rear},
       "desk",
       Asking::Yes,
       {},
       "",
       "desk: the device launched on " + std::string(kShared) + " (endpoint " + kRear +
           ") is listed after another device of that name",
       kRear},
      {"a shared name, nothing remembered, no question may be asked",
       "",
       {front, rear},
       "desk",
       Asking::No,
       {},
       "",
       "\"" + frontShown + "\", \"" + rearShown + "\"",
       ""},
      {"a part of a name that two devices share, no question may be asked",
       "",
       {front, rear},
       "SoX \"Microphone (Acme)\" acme",
       Asking::No,
       {},
       "",
       "\"" + frontShown + "\", \"" + rearShown + "\"",
       ""},
      {"a shared name, asked, the first listed chosen",
       "",
       {front, rear},
       "desk",
       Asking::Yes,
       {"1"},
       kShared,
       "   1 " + frontShown + "\n   2 " + rearShown,
       kFront},
      {"a shared name, asked, the one listed second chosen",
       "",
       {front, rear},
       "desk",
       Asking::Yes,
       {"2"},
       "",
       rear.fullName + " cannot be opened: " + front.fullName + " has the same name",
       ""},
      {"the name held by another device, ours gone",
       kFront,
       {rear},
       "desk",
       Asking::Yes,
       {},
       "",
       "is another device now",
       kFront},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string user = "[Repeaters]\n[[desk]]\nType = SoX\nInput = Microphone (Acme)\n" + saved +
                       "Options = \"\"\n";
    if (!c.rememberedId.empty())
      user += std::string("[Devices]\n[[Outputs]]\n") + kShared + " = endpoint " + c.rememberedId +
              "\n";
    start(user, c.outputs);
    // The fake is shared by all cases, and a launch left over from the one before would spoil the
    // count below.
    sox->launches.clear();
    fakes::ScriptedTerminal term(c.answers, 1000);  // wide: messages unwrapped
    std::optional<corekit::NoQuestions> noQuestions;
    // The optional keeps the guard alive until the end of this pass through the loop, so it covers
    // the launch but not the next case.
    if (c.asking == Asking::No) noQuestions.emplace();
    std::string refusal;
    try {
      ondix::launch(c.launch, IncludeDefaults::No);
    } catch (const corekit::CommandError& e) {
      // Keeping the message instead of failing at once lets one path serve both the cases that
      // launch and those that are refused.
      refusal = e.what();
    }
    if (c.destination.empty()) {
      EXPECT_TRUE(sox->launches.empty());
      EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
    } else {
      EXPECT_EQ(refusal, "");
      // An ASSERT, since the next line indexes the first launch.
      ASSERT_EQ(sox->launches.size(), 1u);
      EXPECT_EQ(sox->launches[0].destination, c.destination);
      EXPECT_NE(term.output().find(c.says), std::string::npos) << term.output();
    }
    std::string after = c.rememberedAfter.empty() ? "" : "endpoint " + c.rememberedAfter;
    // A refused launch has no destination, so the shared name is looked up instead. What was
    // remembered for it must be unchanged: the replaced device still has kFront there, not the id
    // of the device now holding the name.
    EXPECT_EQ(remembered(c.destination.empty() ? kShared : c.destination), after);
  }
}

// watch waits for a remembered device by its endpoint id: back under another MME name is
// back (its launch then follows it as above); its old name held by another device is not.
TEST_F(WindowsFollowTest, WatchWaitsForTheEndpointNotTheName) {
  struct Case {
    const char* what;
    std::vector<AudioDevice> outputs;
    std::vector<std::string> absent;
  };
  // The second and third cases both list the old name under the rear device's id. Only the
  // presence of kFront under another name tells them apart, so a check by name alone would call
  // the device present in both.
  const Case cases[] = {
      {"there as named", {front}, {}},
      {"renamed 2-, the old name another's", {rear, frontRenamed}, {}},
      {"gone, the old name another's", {rear}, {kShared}},
      {"gone", {}, {kShared}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(std::string("[Devices]\n[[Outputs]]\n") + kShared + " = endpoint " + kFront + "\n",
          c.outputs);
    fakes::ScriptedTerminal term;
    ondix::RepeaterShell cmd(corekit::conf());
    ondix::watch::SystemWorld world(cmd, "rooms.txt");
    // An absent device is reported by the name used in the line, not by its endpoint id.
    EXPECT_EQ(
        world.absentDevices(std::string("desk: SoX \"Microphone (Acme)\" \"") + kShared + "\""),
        c.absent);
  }
}

TEST_F(WindowsFollowTest, InfoAndListingsShowTheWholeNameOfTheFirstDeviceOfAName) {
  // The renamed device is listed first and has the same endpoint as front, yet the lookup below
  // must pass over it, because here devices are found by name and not by identity.
  start("", {frontRenamed, front, rear});
  auto device = ondix::deviceNow(kShared, platform::Direction::Output);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->identity, "endpoint " + kFront);
  EXPECT_EQ(device->fullName, front.fullName);
  EXPECT_EQ(ondix::devicesNamed(kShared, platform::Direction::Output).size(), 2u);
  // A whole name the system does not cut is not repeated.
  EXPECT_EQ(ondix::deviceNow(mic.name, platform::Direction::Input)->fullName, "");
  // The whole name is needed; the beginning of one finds nothing.
  EXPECT_FALSE(ondix::deviceNow("Speakers", platform::Direction::Output));
}

}  // namespace
