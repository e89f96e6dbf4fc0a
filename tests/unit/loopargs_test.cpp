#include "loop/loopargs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "failures/failures.h"
#include "loop/loopoptions.h"

using ondix::loopModuleArguments;
using ondix::LoopSettings;
using ondix::parseLoopModuleArguments;
using ondix::splitKeyValues;

namespace {

LoopSettings loop(std::string name, std::string source = "cable1.monitor",
                  std::string sink = "speakers", int latency = 30) {
  return LoopSettings{std::move(name), std::move(source), std::move(sink), latency, std::nullopt};
}

// The value of `key` among a text's words, or "<none>".
std::string valueOf(const std::string& text, const std::string& key) {
  auto pairs = splitKeyValues(text);
  if (!pairs) return "<unreadable>";
  for (const auto& [k, v] : *pairs)
    if (k == key) return v;
  return "<none>";
}

// The device name as the source (or the sink) of a loop "n".
LoopSettings withDevice(const std::string& device, bool asSource) {
  return asSource ? loop("n", device, "speakers") : loop("n", "mic", device);
}

// Expects the arguments of `settings` to be refused with a ValueError that says `said`.
void expectRefused(const LoopSettings& settings, const std::string& said) {
  try {
    loopModuleArguments(settings);
    ADD_FAILURE() << "not refused";
  } catch (const failures::ValueError& e) {
    EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
  }
}

}  // namespace

// A bound on the delay rides in the marker's stream properties and reads back; a loop
// without one reads back without one, and a bound that does not read is none.
TEST(LoopArguments, ADelayBoundReadsBack) {
  for (std::optional<int> bound :
       {std::optional<int>(), std::optional<int>(0), std::optional<int>(750)}) {
    LoopSettings l = loop("desk");
    l.delayBoundMs = bound;
    auto back = parseLoopModuleArguments(loopModuleArguments(l));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, l);
  }
  std::string text = loopModuleArguments(loop("desk"));
  std::string odd = text;
  odd.insert(odd.find("ondix.repeater="), "ondix.delay_bound=soon ");
  auto back = parseLoopModuleArguments(odd);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->delayBoundMs);
}

// Whatever the repeater's name holds, the arguments read back as the same repeater, and
// the name never leaves its own property value.
TEST(LoopArguments, NamesOfAnyTextReadBackUnchanged) {
  const char* names[] = {"",
                         "desk",
                         "my desk",
                         "Bob's \"mic\"",
                         "back\\slash",
                         "a sink=evil latency_msec=1",
                         "x' media.name='y",
                         "%41 is not A",
                         "tab\there\nnewline",
                         "Grüße ☃"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string args = loopModuleArguments(loop(name));
    auto back = parseLoopModuleArguments(args);
    ASSERT_TRUE(back.has_value()) << args;
    EXPECT_EQ(*back, loop(name));
    EXPECT_EQ(valueOf(args, "sink"), "speakers");
    EXPECT_EQ(valueOf(args, "latency_msec"), "30");
    // The server reads the properties as a second key=value text: the name must not
    // bring a key of its own there.
    for (const char* role : {"sink_input_properties", "source_output_properties"}) {
      auto props = splitKeyValues(valueOf(args, role));
      ASSERT_TRUE(props.has_value()) << role;
      for (const auto& [key, value] : *props)
        EXPECT_TRUE(key == "ondix.repeater" || key == "media.name" || key == "application.id" ||
                    key == "application.name" || key == "module-stream-restore.id")
            << key;
    }
  }
}

// The mixers show the name, and the server's stream memory keys volumes by application id:
// one id per name, the same on every launch, different for different names.
TEST(LoopArguments, StreamsShowTheNameAndKeepOneIdPerName) {
  std::string props = valueOf(loopModuleArguments(loop("my desk")), "sink_input_properties");
  EXPECT_EQ(valueOf(props, "media.name"), "my desk");
  EXPECT_EQ(valueOf(props, "application.id"), "ondix-loop.my%20desk");
  EXPECT_EQ(valueOf(props, "ondix.repeater"), "my%20desk");
  // The loopback's own media role would key one remembered volume for every loop.
  EXPECT_EQ(valueOf(props, "module-stream-restore.id"),
            "sink-input-by-application-id:ondix-loop.my%20desk");
  EXPECT_EQ(valueOf(valueOf(loopModuleArguments(loop("my desk")), "source_output_properties"),
                    "module-stream-restore.id"),
            "source-output-by-application-id:ondix-loop.my%20desk");
  EXPECT_EQ(loopModuleArguments(loop("desk")), loopModuleArguments(loop("desk")));
  EXPECT_NE(
      valueOf(valueOf(loopModuleArguments(loop("a_b")), "sink_input_properties"), "application.id"),
      valueOf(valueOf(loopModuleArguments(loop("a b")), "sink_input_properties"),
              "application.id"));
  // Quotes would end the quoted value early: the shown name has them replaced.
  EXPECT_EQ(
      valueOf(valueOf(loopModuleArguments(loop("it's")), "sink_input_properties"), "media.name"),
      "it_s");
}

// A device name stands bare where it can and quoted where it must (PipeWire's node names
// may hold blanks, '=' or any letter), so that no device name can bring in another
// argument; a name that cannot be quoted alike for PulseAudio's and PipeWire's readers is
// refused, saying why.
TEST(LoopArguments, QuotesDeviceNamesAndRefusesWhatCannotBeQuoted) {
  struct Case {
    const char* name;
    const char* written;  // as the argument value stands in the text
  } quoted[] = {
      {"alsa_output.pci-0000_00_1f.3.analog-stereo", "alsa_output.pci-0000_00_1f.3.analog-stereo"},
      {"bluez_sink.00:1A:7D", "bluez_sink.00:1A:7D"},
      {"my sink", "'my sink'"},
      {"cable1 sink=evil", "'cable1 sink=evil'"},
      {"a=b", "'a=b'"},
      {"Sortie Analogique é", "'Sortie Analogique é'"},
      {"50%", "'50%'"},
      {"it's", "\"it's\""},
      {"x\"y", "'x\"y'"},
  };
  for (const auto& c : quoted) {
    SCOPED_TRACE(c.name);
    for (bool asSource : {true, false}) {
      LoopSettings settings = withDevice(c.name, asSource);
      std::string args = loopModuleArguments(settings);
      EXPECT_NE(args.find(std::string(asSource ? "source=" : "sink=") + c.written + " "),
                std::string::npos)
          << args;
      auto back = parseLoopModuleArguments(args);
      ASSERT_TRUE(back.has_value()) << args;
      EXPECT_EQ(*back, settings);
    }
  }
  struct Refused {
    const char* name;
    const char* why;
  } refused[] = {
      {"", "needs a"},
      {"tab\there", "a control character"},
      {"back\\slash", "a backslash"},
      {"both ' and \"", "both quote marks"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    for (bool asSource : {true, false}) expectRefused(withDevice(c.name, asSource), c.why);
  }
  EXPECT_THROW(loopModuleArguments(loop("n", "a", "b", 0)), failures::ValueError);
}

// A name the server cannot keep is refused before anything is loaded, saying the limit:
// one too long for its stream properties, or one that is not UTF-8 (named in the message).
TEST(LoopArguments, RefusesNamesTheServerCannotKeep) {
  const std::size_t most = ondix::kMostLoopNameBytes;
  EXPECT_NO_THROW(ondix::checkLoopName(std::string(most, 'a')));
  std::string accents;
  while (accents.size() + 2 <= most) accents += "é";
  EXPECT_NO_THROW(loopModuleArguments(loop(accents)));
  struct Case {
    std::string name;
    std::string said;
  } cases[] = {
      {std::string(most + 1, 'a'), "at most " + std::to_string(most) + " bytes"},
      {std::string(70000, 'a'), "this one has 70000"},
      {accents + "éé", "at most " + std::to_string(most) + " bytes"},
      {"desk\xff", "\"desk\\xFF\" is not UTF-8"},
      {"\xc3", "\"\\xC3\" is not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    expectRefused(loop(c.name), c.said);
  }
}

// Only a loopback whose sink stream carries the marker property is Ondix's: the marker
// text elsewhere, in another property's value or in a device name, does not count.
TEST(LoopArguments, OnlyTheMarkerPropertyMakesALoopOurs) {
  struct Case {
    const char* arguments;
    bool ours;
  } cases[] = {
      {"source=a sink=b", false},
      {"", false},
      {"source=a sink=b latency_msec=20 sink_input_properties=media.name=x", false},
      {"source=a sink=b sink_input_properties=\"media.name='ondix.repeater=x'\"", false},
      {"source=ondix.repeater=x sink=b", false},
      {"source=a sink=b source_output_properties=ondix.repeater=x", false},
      {"source=a sink=b sink_input_properties=\"media.name='x\" ondix.repeater=y", false},
      {"source=a sink=b sink_input_properties=\"ondix.repeater=%zz\"", false},
      {"source=a sink=b sink_input_properties=\"ondix.repeater=''\"", true},
      {"source=a sink=b sink_input_properties=ondix.repeater=desk", true},
      {"sink_input_properties=\"media.name='q' ondix.repeater=desk\" sink=b source=a", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(parseLoopModuleArguments(c.arguments).has_value(), c.ours);
  }
  auto desk = parseLoopModuleArguments(
      "sink_input_properties=\"media.name='q' ondix.repeater=desk\" sink=b source=a "
      "latency_msec=45");
  ASSERT_TRUE(desk);
  EXPECT_EQ(*desk, loop("desk", "a", "b", 45));
}

// The server's reading of key=value texts: bare, double- and single-quoted values, a
// backslash taking the next character; an unclosed quote or a key given twice is no text.
TEST(LoopArguments, SplitsKeyValuesAsTheServerReadsThem) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* text;
    std::optional<Pairs> pairs;
  } cases[] = {
      {"", Pairs{}},
      {"  a=1\tb=2 ", Pairs{{"a", "1"}, {"b", "2"}}},
      {"a=\"x y\" b='p \"q\"'", Pairs{{"a", "x y"}, {"b", "p \"q\""}}},
      {"a=\"x \\\" y\"", Pairs{{"a", "x \" y"}}},
      {"a=", Pairs{{"a", ""}}},
      {"a=\"open", std::nullopt},
      {"a=1 a=2", std::nullopt},
      {"novalue", std::nullopt},
      {"=x", std::nullopt},
      {"a=\"x\"y", std::nullopt},
      {"a=x\\", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitKeyValues(c.text), c.pairs);
  }
}

// The latency option: both spellings, the last one counting, and the values a loopback
// cannot take refused with the option's own words.
TEST(LoopOptions, ReadsTheLatencyAndRefusesWhatIsNoLatency) {
  using ondix::loopLatencyOf;
  using Words = std::vector<std::string>;
  struct Case {
    Words words;
    std::optional<int> latency;
  } good[] = {
      {{}, std::nullopt},
      {{"--latency", "30"}, 30},
      {{"--latency=45"}, 45},
      {{"--latency", "30", "--latency=1"}, 1},
      {{"--latency", "10000"}, 10000},
  };
  for (const auto& c : good) EXPECT_EQ(loopLatencyOf(c.words), c.latency);
  Words bad[] = {
      {"--latency"},        {"--latency", "0"},     {"--latency", "-5"},  {"--latency", "30ms"},
      {"--latency=", "30"}, {"--latency", "10001"}, {"--latency", " 30"}, {"-S"},
      {"vol", "0.5"}};
  for (const auto& words : bad) {
    SCOPED_TRACE(words.empty() ? "" : words.back());
    EXPECT_THROW(loopLatencyOf(words), failures::ValueError);
  }
  // How much of a line one option takes, wherever it stands.
  Words line = {"a", "--latency", "30", "b", "--latency=4", "--latency"};
  EXPECT_EQ(ondix::loopOptionLength(line, 0), 0u);
  EXPECT_EQ(ondix::loopOptionLength(line, 1), 2u);
  EXPECT_EQ(ondix::loopOptionLength(line, 4), 1u);
  EXPECT_EQ(ondix::loopOptionLength(line, 5), 1u);
}
