#include "sox/soxstream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corekit/errors.h"
#include "fakes.h"
#include "platform/pulseproplist.h"
#include "sox/soxdevice.h"

using ondix::soxLatencyAim;
using ondix::soxStreamIdentity;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Each value stays one double-quoted value, whatever it holds: a quote or a backslash in
// it is escaped, so it can neither end the value early nor start another property.
TEST(PulsePropertyList, QuotesEveryValueSoNoneAddsAProperty) {
  struct Case {
    std::string value, text;
  };
  const Case cases[] = {
      {"desk", R"(k="desk")"},
      {"", R"(k="")"},
      {"my desk = left", R"(k="my desk = left")"},
      {"Bob's mic", R"(k="Bob's mic")"},
      {R"(desk" application.id="evil)", R"(k="desk\" application.id=\"evil")"},
      {R"(C:\sox\)", R"(k="C:\\sox\\")"},
      {R"(end\")", R"(k="end\\\"")"},
      {"two\nlines", "k=\"two\nlines\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::pulsePropertyList({{"k", c.value}}), c.text) << c.value;
  EXPECT_EQ(platform::pulsePropertyList({{"a", "1"}, {"b.c", "x y"}}), R"(a="1" b.c="x y")");
  EXPECT_EQ(platform::pulsePropertyList({}), "");
}

// A name's streams are remembered under the name alone; unnamed repeaters under their
// endpoints, with a prefix that no name can give, so an unnamed repeater never takes a
// named one's volume (nor the other way round).
TEST(SoXStreamIdentity, NamedByNameUnnamedByEndpoints) {
  auto desk = soxStreamIdentity("desk", "mic", "spk");
  EXPECT_EQ(desk.title, "desk");
  EXPECT_EQ(desk.id, "ondix.desk");
  EXPECT_EQ(soxStreamIdentity("desk", "other", "devices").id, desk.id);

  auto unnamed = soxStreamIdentity("", "mic", "spk");
  EXPECT_EQ(unnamed.title, "mic -> spk");
  EXPECT_EQ(unnamed.id, "ondix:mic -> spk");
  EXPECT_NE(soxStreamIdentity("mic -> spk", "a", "b").id, unnamed.id);
  EXPECT_NE(soxStreamIdentity("", "mic", "cable1").id, unnamed.id);
}

TEST(SoXLatencyAim, ReadsWholeMillisecondsAndNamesTheSettingOtherwise) {
  struct Case {
    std::optional<std::string> setting;
    int ms;  // -1: refused
  };
  const Case cases[] = {
      {std::nullopt, 0},   {"", 0},      {"0", 0},    {"40", 40},  {"10000", 10000}, {"10001", -1},
      {"-5", -1},          {"40ms", -1}, {" 40", -1}, {"4.5", -1}, {"fast", -1},     {"+40", -1},
      {"99999999999", -1},
  };
  for (const Case& c : cases) {
    std::string shown = c.setting.value_or("(missing)");
    if (c.ms >= 0) {
      EXPECT_EQ(soxLatencyAim(c.setting), c.ms) << shown;
      continue;
    }
    try {
      soxLatencyAim(c.setting);
      ADD_FAILURE() << shown << " was taken";
    } catch (const corekit::ValueError& e) {
      EXPECT_NE(std::string(e.what()).find("SoXLatencyMs in section Global"), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("\"" + *c.setting + "\""), std::string::npos)
          << e.what();
    }
  }
}

// On Linux the streams' identity and aim reach PulseAudio through its variables, and SoX
// gets a block size to match the aim; the aim 0 leaves PulseAudio's buffering and SoX's
// block alone. Windows SoX knows no PulseAudio: nothing.
TEST(SoXStreamEnvironment, PulseAudioVariablesOnLinuxNoneOnWindows) {
  fakes::ScopedEnv noOptions("SOX_OPTS", "");
  auto env = ondix::soxStreamEnvironment({R"(my "desk")", "ondix.x"}, 40);
  auto noAim = ondix::soxStreamEnvironment({"desk", "ondix.desk"}, 0);
#ifdef _WIN32
  EXPECT_TRUE(env.empty());
  EXPECT_TRUE(noAim.empty());
#else
  EXPECT_EQ(
      env,
      (Env{{"PULSE_PROP", R"(application.id="ondix.x")"},
           {"PULSE_PROP_OVERRIDE", R"(application.name="my \"desk\"" media.name="my \"desk\"")"},
           {"PULSE_LATENCY_MSEC", "40"},
           {"SOX_OPTS", "--buffer 768"}}));
  EXPECT_EQ(noAim, (Env{{"PULSE_PROP", R"(application.id="ondix.desk")"},
                        {"PULSE_PROP_OVERRIDE", R"(application.name="desk" media.name="desk")"}}));
#endif
}

#ifndef _WIN32
std::string soxOptions(int latencyMs) {
  for (const auto& [name, value] : ondix::soxStreamEnvironment({"t", "i"}, latencyMs))
    if (name == "SOX_OPTS") return value;
  return "(none)";
}

// About a twentieth of the aim in whole 256 bytes, never below 512 bytes nor above SoX's
// own 8192; options of the user's own in SOX_OPTS follow ours, so theirs win.
TEST(SoXStreamEnvironment, BlockSizeFollowsTheAimAndTheUsersOptionsWin) {
  {
    fakes::ScopedEnv noOptions("SOX_OPTS", "");
    const std::pair<int, std::string> cases[] = {
        {1, "--buffer 512"},    {10, "--buffer 512"},     {50, "--buffer 1024"},
        {80, "--buffer 1536"},  {100, "--buffer 2048"},   {200, "--buffer 3840"},
        {427, "--buffer 8192"}, {10000, "--buffer 8192"},
    };
    for (const auto& [ms, options] : cases) EXPECT_EQ(soxOptions(ms), options) << ms;
  }
  fakes::ScopedEnv own("SOX_OPTS", "--buffer 16384 --temp /tmp");
  EXPECT_EQ(soxOptions(100), "--buffer 2048 --buffer 16384 --temp /tmp");
  EXPECT_EQ(soxOptions(0), "(none)");
}
#endif

}  // namespace
