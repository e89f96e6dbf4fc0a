/*
 * Checks the JSON text made for listings, for a single repeater and for health readings, mostly by
 * filling a fake registry, passing an argument text and parsing what comes back. jsonListing and
 * jsonInfo are handed no registry, yet they see the repeaters added to the local FakeRegistry, so
 * that object has to be alive before the call. Both give an empty optional when --json is not
 * among the words, and throw CommandError on misuse. The last test needs no registry: it passes a
 * plan and two streams through judgeHealth and then healthJson.
 */
#include "commands/repeaterjson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corekit/errors.h"
#include "fakes.h"

using fakes::FakeRegistry;
using nlohmann::json;
using ondix::RepeaterHandle;

namespace {

// The listing shortens these two device names to "l1" and "mapper", which the filters accept as
// well.
constexpr const char* kLine1 = "Line 1 (Virtual Audio Cable)";
constexpr const char* kMapper = "Microsoft Sound Mapper";

// Parses the listing for args. Without a text it records a failure and returns a null json, whose
// size is 0, so the empty optional is not dereferenced and the caller's own size or array check
// fails too.
json listing(const std::string& args) {
  auto text = ondix::jsonListing(args);
  EXPECT_TRUE(text.has_value()) << args;
  return text ? json::parse(*text) : json();
}

// Returns the message of the CommandError that f throws, or an empty text if f returns normally.
// Another exception type passes through and fails the test, so a wrong error class is not mistaken
// for the right message.
std::string commandErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const corekit::CommandError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(JsonListing, OneObjectPerRepeaterWithEveryFieldInFindAllOrder) {
  FakeRegistry f;
  // The SoX repeater is added first on purpose: it still has to come second in the list, which
  // shows that the order follows the kinds and not the order of adding.
  f.addSox({.name = "",
            .rawIn = kLine1,
            .rawOut = "take.wav",
            .handle = RepeaterHandle{RepeaterHandle::Kind::Process, 4242}});
  // The handle is given in hex and written in decimal: 0x20A1C is 2 * 65536 + 2588 = 133660.
  f.addVac({.type = "KS",
            .name = "hall",
            .status = "Stopped",
            .rawIn = kLine1,
            .rawOut = kMapper,
            .handle = RepeaterHandle{RepeaterHandle::Kind::Window, 0x20A1CULL}});

  json list = listing("--json");
  // These two checks end the test on failure, because the indexing below needs an array of two.
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2u);
  // The window kind is registered first, so it comes first, as in findAll.
  json hall = {
      {"type", "KS"},
      {"name", "hall"},
      {"status", "Stopped"},
      {"description", "Stopped   KS   hall"},
      {"source",
       {{"full", kLine1}, {"short", "l1"}, {"identity", nullptr}, {"long_name", nullptr}}},
      {"destination",
       {{"full", kMapper}, {"short", "mapper"}, {"identity", nullptr}, {"long_name", nullptr}}},
      {"handle", {{"kind", "window"}, {"id", 133660}}},
      {"volume", nullptr}};
  // Comparing whole objects also catches an extra key. It says nothing of key order, since json
  // sorts its keys; the next test covers that.
  EXPECT_EQ(list[0], hall);
  // An unnamed repeater has a null name, not an empty text.
  EXPECT_TRUE(list[1]["name"].is_null());
  EXPECT_EQ(list[1]["handle"], json::parse(R"({"kind": "process", "id": 4242})"));
  EXPECT_EQ(list[1]["source"]["short"], "l1");
  EXPECT_EQ(list[1]["destination"],
            json::parse(R"({"full": "take.wav", "short": "take.wav", "identity": null,
                            "long_name": null})"));
}

TEST(JsonListing, KeysKeepTheirDocumentedOrder) {
  FakeRegistry f;
  f.addVac({.name = "hall"});
  // The raw text is searched because parsing into json would lose the written order.
  std::string text = *ondix::jsonListing("--json");
  std::vector<std::string> keys = {"type",   "name",        "status", "description",
                                   "source", "destination", "handle", "volume"};
  size_t at = 0;
  for (const auto& k : keys) {
    // Each search starts where the previous key was found, so a key written too early is missed
    // and reported. The leading quote keeps "name" from matching inside "long_name".
    size_t found = text.find("\"" + k + "\":", at);
    ASSERT_NE(found, std::string::npos) << k << " out of order in " << text;
    at = found;
  }
}

TEST(JsonListing, KindWithoutHandleGivesNull) {
  FakeRegistry f;
  f.addVac({.name = "hall"});
  json list = listing("--json");
  ASSERT_EQ(list.size(), 1u);
  // Presence is checked first, because operator[] on a non-const json inserts a null for a missing
  // key and the next check would then pass by itself.
  EXPECT_TRUE(list[0].contains("handle"));
  EXPECT_TRUE(list[0]["handle"].is_null());
}

TEST(JsonListing, UsualFiltersApplyAndJsonMayStandAnywhere) {
  FakeRegistry f;
  f.addVac({.name = "hall", .rawIn = kLine1, .rawOut = kMapper});
  f.addSox({.name = "desk", .rawIn = "-d", .rawOut = "out.wav"});
  // The args are split as a command line; names are the expected repeaters in listing order. A
  // filter that matches nothing gives an empty array, and repeating --json changes nothing.
  struct Case {
    const char* args;
    std::vector<std::string> names;
  } cases[] = {
      {"--json", {"hall", "desk"}},        {"hall --json", {"hall"}},
      {"--json -f l1", {"hall"}},          {"-t out.wav --json", {"desk"}},
      {"--json sox desk", {"desk"}},       {"--json nothing-like-it", {}},
      {"--json --json", {"hall", "desk"}},
  };
  for (const auto& c : cases) {
    json list = listing(c.args);
    ASSERT_TRUE(list.is_array()) << c.args;
    std::vector<std::string> names;
    // Converting a null name to a string would throw, so both repeaters here have names.
    for (const auto& r : list) names.push_back(r["name"]);
    EXPECT_EQ(names, c.names) << c.args;
  }
}

TEST(JsonListing, WithoutTheOptionTheTextListingIsMeant) {
  FakeRegistry f;
  EXPECT_FALSE(ondix::jsonListing("").has_value());
  EXPECT_FALSE(ondix::jsonListing("hall -f l1").has_value());
  // The quotes make "--json x" one word, which is not the option.
  EXPECT_FALSE(ondix::jsonListing("'--json x'").has_value());
}

TEST(JsonListing, MisuseFailsAsTheTextListingDoes) {
  FakeRegistry f;
  EXPECT_EQ(commandErrorOf([] { ondix::jsonListing("--json -x"); }), "Unrecognized option: -x");
  // The option at the end has no value to take, and --json before it does not change the message.
  EXPECT_EQ(commandErrorOf([] { ondix::jsonListing("--json -f"); }),
            "Must specify a source (from) device after -f");
}

TEST(JsonListing, NamesThatAreNotUtf8DoNotEndTheCommand) {
  FakeRegistry f;
  // The byte 0xFF cannot occur in UTF-8, and the json library's default dump throws on it. The
  // expected name has U+FFFD in its place, the three bytes EF BF BD, with the text on both sides
  // kept.
  f.addVac({.name = "bad\xff"
                    "name"});
  json list = listing("--json");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"],
            "bad\xEF\xBF\xBD"
            "name");
}

TEST(JsonInfo, TheRepeaterOfExactlyThatNameWithItsInfoLines) {
  FakeRegistry f;
  f.addVac({.name = "hall", .rawIn = kLine1, .rawOut = kMapper});
  // This name begins with "hall", so matching by prefix would find two repeaters instead of one.
  f.addSox({.name = "hallway",
            .rawIn = "-d",
            .rawOut = "out.wav",
            .handle = RepeaterHandle{RepeaterHandle::Kind::Process, 77}});

  json one = json::parse(*ondix::jsonInfo("--json hall"));
  EXPECT_EQ(one["name"], "hall");
  EXPECT_TRUE(one["handle"].is_null());
  // The command is the launch text: device names with blanks are quoted and the name comes last
  // after a colon.
  EXPECT_EQ(one["command"],
            "MME \"Line 1 (Virtual Audio Cable)\" \"Microsoft Sound Mapper\" :hall");
  EXPECT_EQ(one["info"], json::parse(R"(["Running   MME  hall", "    Label: hall"])"));

  // The option may also follow the name.
  json other = json::parse(*ondix::jsonInfo("hallway --json"));
  EXPECT_EQ(other["handle"]["id"], 77);
  EXPECT_EQ(other["type"], "SoX");
}

TEST(JsonInfo, RefusesWhatNamesNotExactlyOneRepeater) {
  FakeRegistry f;
  f.addVac({.name = "hall"});
  f.addSox({.name = "twin"});
  // The twins differ in their source, but the name alone decides, so asking for "twin" is refused
  // rather than answered with the first.
  f.addSox({.name = "twin", .rawIn = "-d"});
  struct Case {
    const char* args;
    const char* error;
  } cases[] = {
      {"--json Hall", "No loaded repeater is named Hall"},
      {"--json hal", "No loaded repeater is named hal"},
      {"--json twin", "More than one loaded repeater is named twin"},
      {"--json", "info --json takes the name of one loaded repeater"},
      {"--json hall twin", "info --json takes the name of one loaded repeater"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(commandErrorOf([&] { ondix::jsonInfo(c.args); }), c.error) << c.args;
  // Without --json even a valid name gives no JSON and no error.
  EXPECT_FALSE(ondix::jsonInfo("hall").has_value());
}

// Kinds that tell no streams: the health is had without a sound server, so the listing's
// shape can be seen whole.
TEST(JsonListing, HealthAddsAnObjectOnlyWhenAskedAndKeepsTheFilters) {
  FakeRegistry f;
  f.addVac({.name = "hall", .rawIn = kLine1});
  f.addSox({.name = "night", .rawIn = "take.wav", .rawOut = kMapper});
  for (const auto& o : listing("--json")) EXPECT_FALSE(o.contains("health")) << o;

  json withHealth = listing("--health --json");
  ASSERT_EQ(withHealth.size(), 2u);
  // A const reference, so looking up a key cannot add it to the parsed object.
  const json& h = withHealth[0]["health"];
  std::vector<std::string> keys;  // in the order written
  // ordered_json keeps keys as written, where json would sort them. The document is held in a
  // variable because the loop below walks a part of it.
  auto ordered = nlohmann::ordered_json::parse(*ondix::jsonListing("--health --json"));
  for (const auto& [key, value] : ordered[0]["health"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"summary", "alive", "connected", "flowing", "signal",
                                            "delay_ms", "delay_note", "level_dbfs", "devices",
                                            "delay_bound_ms", "late"}));
  // The summary stays "unmeasured" although the repeater is known to be alive, since its streams
  // cannot be read.
  EXPECT_EQ(h["summary"], "unmeasured");
  // A reading pairs a value with a reason, and the reason is null when there is nothing to
  // explain.
  EXPECT_EQ(h["alive"], (json{{"value", "yes"}, {"reason", nullptr}}));
  EXPECT_EQ(h["connected"],
            (json{{"value", "not measured"}, {"reason", "the MME kind tells no streams"}}));
  EXPECT_TRUE(h["delay_ms"].is_null());
  EXPECT_TRUE(h["level_dbfs"].is_null());
  EXPECT_EQ(h["devices"], (json{{"capture", nullptr}, {"playback", nullptr}}));
  EXPECT_EQ(withHealth[1]["health"]["connected"]["reason"], "the SoX kind tells no streams");

  json filtered = listing("--json --health night");
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ(filtered[0]["name"], "night");
  EXPECT_TRUE(filtered[0].contains("health"));
  // Asking for health does not loosen the option check.
  EXPECT_EQ(commandErrorOf([] { ondix::jsonListing("--json --health -x"); }),
            "Unrecognized option: -x");
}

TEST(HealthJson, ReadingsAsWordsNumbersAndTheServersDevices) {
  using platform::SoundStream;
  using platform::StreamDirection;
  using platform::StreamState;
  // The plan expects capture on cable.monitor and playback on speakers, while the playback stream
  // below is on headset. That mismatch makes the summary "moved".
  ondix::StreamPlan plan{{platform::StreamOwner::Kind::Process, 7}, "cable.monitor", "speakers"};
  auto health = ondix::judgeHealth(
      plan,
      {SoundStream{StreamDirection::Capture, "cable.monitor", StreamState::Running, 10, {}},
       SoundStream{StreamDirection::Playback, "headset", StreamState::Running, 15, -70.0}},
      ondix::HealthDepth::StreamsAndLevel);
  json h = json::parse(ondix::healthJson(health));
  EXPECT_EQ(h["summary"], "moved");
  EXPECT_EQ(h["connected"]["value"], "no");
  EXPECT_EQ(h["connected"]["reason"], "its playback stream is on headset, not on speakers");
  // Both streams are running, so sound flows even though one is on the wrong device.
  EXPECT_EQ(h["flowing"]["value"], "yes");
  EXPECT_EQ(h["signal"]["value"], "no");
  // The delay is the sum over both streams: 10 + 15 = 25.
  EXPECT_DOUBLE_EQ(h["delay_ms"].get<double>(), 25.0);
  EXPECT_DOUBLE_EQ(h["level_dbfs"].get<double>(), -70.0);
  // The devices are those the streams are really on, not those of the plan.
  EXPECT_EQ(h["devices"], (json{{"capture", "cable.monitor"}, {"playback", "headset"}}));
}
