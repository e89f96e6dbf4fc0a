// The system's audio device lists, asked of a private PulseAudio server (natively) or of
// the Windows multimedia library; natively also the one reading of the server that the
// repeaters' loops, streams and volumes share.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <unistd.h>

#include "platform/soundreading-posix.h"
#endif

#include "failures/failures.h"
#include "platform/audiodev.h"
#include "platform/process.h"
#include "platform/system.h"

namespace {

using platform::audioDeviceNames;
using platform::Direction;

[[maybe_unused]] bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

#ifndef _WIN32

// A private PulseAudio server with two null sinks, started by the repository's script;
// PULSE_SERVER points this process at it while the fixture lives.
class PulseServer : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = std::filesystem::path(ONDIX_SOURCE_DIR) / "scripts" / "pulse-test-env.sh";
    if (platform::findOnPath("pulseaudio").empty() || platform::findOnPath("pactl").empty())
      GTEST_SKIP() << "PulseAudio is not installed";
    ASSERT_TRUE(std::filesystem::exists(script_)) << script_;
    dir_ = std::filesystem::temp_directory_path() /
           ("ondix-audiodev-test-" + std::to_string(getpid()));
    std::string out = run({"start", dir_.string(), "Ondix Cable One", "Ondix Cable Two"});
    auto at = out.find("PULSE_SERVER=");
    ASSERT_NE(at, std::string::npos) << out;
    auto end = out.find('\n', at);
    previousServer_ = platform::getEnv("PULSE_SERVER");
    platform::setEnv("PULSE_SERVER", out.substr(at + 13, end - at - 13));
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    run({"stop", dir_.string()});
    if (previousServer_)
      platform::setEnv("PULSE_SERVER", *previousServer_);
    else
      platform::unsetEnv("PULSE_SERVER");
    std::filesystem::remove_all(dir_);
  }

  std::string run(std::vector<std::string> words) {
    platform::SpawnRequest r;
    r.program = "/bin/bash";
    r.args = {"bash", script_.string()};
    r.args.insert(r.args.end(), words.begin(), words.end());
    return platform::runAndCapture(r);
  }

  std::filesystem::path script_, dir_;
  std::optional<std::string> previousServer_;
  bool started_ = false;
};

TEST_F(PulseServer, InputsAreSourcesWithMonitorsAndOutputsAreSinksInServerOrder) {
  auto inputs = audioDeviceNames(Direction::Input);
  auto outputs = audioDeviceNames(Direction::Output);
  EXPECT_EQ(outputs, (std::vector<std::string>{"ondix_test_sink_1", "ondix_test_sink_2"}));
  EXPECT_EQ(inputs,
            (std::vector<std::string>{"ondix_test_sink_1.monitor", "ondix_test_sink_2.monitor"}));
}

// One reading of the server holds every list; while a SharedSoundReading is open, those
// who have not been answered by the kept reading take it, and one who asks again gets a
// newer one, which the others then share.
TEST_F(PulseServer, ASharedReadingAnswersEachAskerOnceAndIsRenewedForOneWhoAsksAgain) {
  using platform::PulseList;
  using platform::readSoundServer;
  auto outside = readSoundServer({"loops"});
  ASSERT_TRUE(outside->has(PulseList::Modules | PulseList::Sinks | PulseList::Sources |
                           PulseList::SinkInputs | PulseList::SourceOutputs | PulseList::Server))
      << outside->failure;
  std::vector<std::string> sinks, monitors;
  for (const auto& d : outside->lists.sinks) sinks.push_back(d.name);
  for (const auto& d : outside->lists.sources)
    if (platform::deviceAt(outside->lists.sinks, d.monitorOf)) monitors.push_back(d.name);
  EXPECT_EQ(sinks, (std::vector<std::string>{"ondix_test_sink_1", "ondix_test_sink_2"}));
  EXPECT_EQ(monitors,
            (std::vector<std::string>{"ondix_test_sink_1.monitor", "ondix_test_sink_2.monitor"}));
  EXPECT_TRUE(std::any_of(outside->lists.modules.begin(), outside->lists.modules.end(),
                          [](const auto& m) { return m.name == "module-null-sink"; }));
  EXPECT_EQ(outside->lists.serverName, "pulseaudio");
  EXPECT_NE(readSoundServer({"loops"}), outside) << "shared with no SharedSoundReading open";

  platform::SharedSoundReading shared;
  auto first = readSoundServer({"loops"});
  EXPECT_NE(first, outside);
  EXPECT_EQ(readSoundServer({"process 1", "module 2"}), first);
  auto second = readSoundServer({"process 1"});
  EXPECT_NE(second, first);
  EXPECT_EQ(readSoundServer({"loops"}), second);
  EXPECT_EQ(readSoundServer({"module 2"}), second);
  {
    platform::SharedSoundReading inner;
    EXPECT_NE(readSoundServer({"volume"}), second);
  }
  EXPECT_EQ(readSoundServer({"volume"}), second);
}

// No server at the address: a failure that says so and why, in both directions.
TEST(AudioDevices, UnreachableServerIsAFailureThatSaysWhy) {
  auto previous = platform::getEnv("PULSE_SERVER");
  platform::setEnv("PULSE_SERVER", "unix:/nonexistent/ondix-test/native");
  for (Direction d : {Direction::Input, Direction::Output}) {
    try {
      audioDeviceNames(d);
      ADD_FAILURE() << "no failure";
    } catch (const failures::IOError& e) {
      EXPECT_EQ(std::string(e.what()),
                "The sound server (PulseAudio) cannot be reached: Connection refused");
    }
  }
  // A reading of the repeaters' streams tells the server's absence instead of failing.
  auto reading = platform::readSoundServer({"loops"});
  EXPECT_TRUE(reading->serverAbsent);
  EXPECT_FALSE(reading->has(platform::PulseList::Modules));
  EXPECT_EQ(reading->failure,
            "The sound server (PulseAudio) cannot be reached: Connection refused");
  if (previous)
    platform::setEnv("PULSE_SERVER", *previous);
  else
    platform::unsetEnv("PULSE_SERVER");
}

#else

// winmm always answers; the wave mapper comes first, and names are at most 31 characters.
// ONDIX_EXPECT_DEVICE names a device that must be listed in both directions (set by a test
// run that provides one, e.g. a PulseAudio null sink seen through Wine).
TEST(AudioDevices, WaveDevicesBeginWithTheMapper) {
  for (Direction d : {Direction::Input, Direction::Output}) {
    auto names = audioDeviceNames(d);
    for (const auto& n : names) EXPECT_LE(n.size(), 31u * 3) << n;
    if (auto expected = platform::getEnv("ONDIX_EXPECT_DEVICE")) {
      ASSERT_FALSE(names.empty());
      bool found = std::any_of(names.begin() + 1, names.end(), [&](const std::string& n) {
        return n.find(*expected) != std::string::npos;
      });
      EXPECT_TRUE(found) << *expected;
    }
  }
}

#endif

}  // namespace
