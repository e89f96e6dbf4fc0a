#include "vac/vacoptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "platform/wincmdline.h"

using ondix::VACOptions;
using Words = std::vector<std::string>;

namespace {

// The failure text of adding `words` to `opts`, or "" when nothing failed.
template <typename Input>
std::string failureOf(VACOptions& opts, const Input& input) {
  try {
    opts.add(input);
  } catch (const corekit::ValueError& e) {
    return e.what();
  }
  return "";
}

corekit::IniSection sectionOf(const std::vector<std::pair<std::string, std::string>>& items) {
  corekit::IniSection s;
  for (const auto& [k, v] : items) s.set(k, v);
  return s;
}

}  // namespace

TEST(VACOptions, ReadsTextAndWritesCanonicalForm) {
  struct Case {
    const char* in;
    const char* text;
  } cases[] = {
      {"", ""},
      {"/bufferms:50", "/BufferMs:50"},
      {"/BUFFERS:6", "/Buffers:6"},
      {"/Buffers:6 /buffers:8", "/Buffers:8"},
      {"/AutoStart", "/AutoStart"},
      {"/AutoStart:", "/AutoStart"},
      {"/Buffers:6 /AutoStart: /Buffers:", "/Buffers /AutoStart"},
      // Written in table order, whatever the order given.
      {"/Config:a.cfg /Priority:High /Input:x /Output:y",
       "/Input:x /Output:y /Priority:High /Config:a.cfg"},
      // ContQueueIn and ContQueueOut stand twice in the table, so they are written twice.
      {"/BufferMs:50 /ContQueueIn:1", "/ContQueueIn:1 /BufferMs:50 /ContQueueIn:1"},
      {"/contqueueout:2 /OutputPreFill:30", "/ContQueueOut:2 /OutputPreFill:30 /ContQueueOut:2"},
      // A value ends at the word's end; colons inside it are kept.
      {"/WindowName:a:b:MME", "/WindowName:a:b:MME"},
      {"/WindowName:\"my rep:MME\"", "/WindowName:\"my rep:MME\""},
      {"\"/WindowName:my rep:MME\"", "/WindowName:\"my rep:MME\""},
      // A blank right after the name separates the value as a colon would.
      {"\"/WindowName my rep:MME\"", "/WindowName:\"my rep:MME\""},
      {"  /Channels:2\t/SamplingRate:48000\n", "/SamplingRate:48000 /Channels:2"},
  };
  for (const auto& c : cases) {
    VACOptions o(c.in);
    EXPECT_EQ(o.text(), c.text) << c.in;
  }
}

TEST(VACOptions, KnowsEveryOptionOfTheTable) {
  const auto& table = VACOptions::optionList();
  EXPECT_EQ(table.size(), 21u);
  VACOptions all;
  for (std::string_view name : table) all.add(Words{"/" + std::string(name) + ":1"});
  EXPECT_EQ(all.size(), 19u);  // two names stand twice
  EXPECT_EQ(all.args().size(), 21u);
  EXPECT_EQ(all.args().front(), "/Input:1");
  EXPECT_EQ(all.args().back(), "/Config:1");
}

TEST(VACOptions, RejectsUnsupportedOptions) {
  struct Case {
    Words words;
    const char* message;
    const char* kept;  // the text of what was added before the failing word
  } cases[] = {
      {{"BufferMs:50"}, "Unsupported option: BufferMs:50", ""},
      {{"/Foo:1"}, "Unsupported option: Foo:1", ""},
      {{""}, "Unsupported option: ", ""},
      {{"/"}, "Unsupported option: ", ""},
      {{"/:50"}, "Unsupported option: :50", ""},
      {{"/Buffer:6"}, "Unsupported option: Buffer:6", ""},  // no prefix matching
      {{"/BufferMsX"}, "Unsupported option: BufferMsX", ""},
      {{"/Foo bar:1"}, "Unsupported option: Foo bar:1", ""},
      {{"-Buffers:6"}, "Unsupported option: -Buffers:6", ""},
      {{"/Buffers:6", "/Nope", "/BufferMs:50"}, "Unsupported option: Nope", "/Buffers:6"},
  };
  for (const auto& c : cases) {
    VACOptions o;
    EXPECT_EQ(failureOf(o, c.words), c.message);
    EXPECT_EQ(o.text(), c.kept);
  }
}

TEST(VACOptions, TextFailuresComeFromTheSplitterOrTheWords) {
  VACOptions o("/Buffers:6");
  EXPECT_EQ(failureOf(o, std::string_view("/BufferMs:50 /WindowName:\"open")),
            "No closing quotation");
  EXPECT_EQ(o.text(), "/Buffers:6");  // nothing of the unsplittable text was added
  EXPECT_EQ(failureOf(o, std::string_view("/BufferMs:50 Priority:High")),
            "Unsupported option: Priority:High");
  EXPECT_EQ(o.text(), "/BufferMs:50 /Buffers:6");
}

TEST(VACOptions, ReadsConfigurationSections) {
  VACOptions o(sectionOf({{"bufferms", "50"}, {"AUTOSTART", ""}, {"windowname", "a b"}}));
  EXPECT_EQ(o.text(), "/BufferMs:50 /WindowName:\"a b\" /AutoStart");

  struct Case {
    std::vector<std::pair<std::string, std::string>> items;
    const char* message;
  } bad[] = {
      {{{"/bufferms", "50"}}, "Unsupported option: /bufferms"},
      {{{"Buffers", "6"}, {"Latency", "3"}}, "Unsupported option: Latency"},
  };
  for (const auto& c : bad) {
    VACOptions v;
    EXPECT_EQ(failureOf(v, sectionOf(c.items)), c.message);
  }
  corekit::IniSection nested;
  nested.setdefault("BufferMs").set("x", "1");
  VACOptions v;
  EXPECT_EQ(failureOf(v, nested), "Unsupported option: BufferMs");
}

TEST(VACOptions, MappingHoldsLowerCaseNames) {
  VACOptions o("/BufferMs:50 /AutoStart");
  std::vector<corekit::AttrDict::Entry> entries(o.mapping().begin(), o.mapping().end());
  EXPECT_EQ(entries,
            (std::vector<corekit::AttrDict::Entry>{{"bufferms", "50"}, {"autostart", ""}}));
  EXPECT_EQ(o.get("BUFFERMS"), "50");
  EXPECT_EQ(o.get("AutoStart"), "");
  EXPECT_EQ(o.get("Input"), std::nullopt);
  // The mapping goes into a default section and comes back as the same set.
  corekit::IniSection section;
  for (const auto& [k, v] : o.mapping()) section.set(k, v);
  EXPECT_EQ(VACOptions(section), o);
}

TEST(VACOptions, CleansAndRemovesIgnoringCase) {
  struct Case {
    const char* in;
    VACOptions::IncludeDefaults includeDefaults;
    const char* text;
  } cases[] = {
      {"/input:a /OUTPUT:b /windowname:w /AUTOSTART /BufferMs:50", VACOptions::IncludeDefaults::No,
       "/Input:a /Output:b /BufferMs:50"},
      {"/input:a /OUTPUT:b /windowname:w /AUTOSTART /BufferMs:50", VACOptions::IncludeDefaults::Yes,
       "/BufferMs:50"},
      {"/BufferMs:50", VACOptions::IncludeDefaults::Yes, "/BufferMs:50"},
      {"", VACOptions::IncludeDefaults::Yes, ""},
  };
  for (const auto& c : cases) {
    VACOptions o(c.in);
    o.clean(c.includeDefaults);
    EXPECT_EQ(o.text(), c.text) << c.in;
  }
  VACOptions o("/BufferMs:50 /Buffers:6");
  o.remove("BUFFERMS");
  o.remove("Priority");  // absent: nothing happens
  EXPECT_EQ(o.text(), "/Buffers:6");
  o.set("windowname", "x:KS");
  EXPECT_EQ(o.text(), "/Buffers:6 /WindowName:x:KS");
  EXPECT_THROW(o.set("Volume", "1"), corekit::ValueError);
}

TEST(VACOptions, ListFormNeverQuotes) {
  VACOptions o(Words{"/WindowName:my rep:MME", "/Config:C:\\vac\\a.cfg", "/AutoStart"});
  EXPECT_EQ(o.args(), (Words{"/WindowName:my rep:MME", "/AutoStart", "/Config:C:\\vac\\a.cfg"}));
  EXPECT_EQ(VACOptions(o.args()), o);
  EXPECT_TRUE(VACOptions().args().empty());
  EXPECT_EQ(VACOptions().text(), "");
}

// Values that the text form must carry through a write and a read: blanks, tabs, line
// ends, both quotes, backslashes alone, in runs, before a quote and at the end.
TEST(VACOptions, EveryValueReadsBackUnchanged) {
  struct Case {
    const char* value;
    const char* written;  // the entry text as written
  } cases[] = {
      // Values without blanks, quotes or backslashes are written bare, as always.
      {"50", "/Config:50"},
      {"a:b:MME", "/Config:a:b:MME"},
      {"Line 1 (Virtual Audio Cable)", "/Config:\"Line 1 (Virtual Audio Cable)\""},
      {"Lautsprecher (Gerät)", "/Config:\"Lautsprecher (Gerät)\""},
      {"C:\\vac\\a.cfg", "/Config:\"C:\\vac\\a.cfg\""},
      {"C:\\Program Files\\Virtual Audio Cable\\",
       "/Config:\"C:\\Program Files\\Virtual Audio Cable\\\\\""},
      {"\\\\server\\share\\a.cfg", "/Config:\"\\\\\\server\\share\\a.cfg\""},
      {"say \"hi\"", "/Config:\"say \\\"hi\\\"\""},
      {"a\\\"b", "/Config:\"a\\\\\\\"b\""},
      {"it's", "/Config:\"it's\""},
      {"'", "/Config:\"'\""},
      {"\"", "/Config:\"\\\"\""},
      {"\\", "/Config:\"\\\\\""},
      {"\\\\", "/Config:\"\\\\\\\\\""},
      {"a\tb", "/Config:\"a\tb\""},
      {"line1\nline2\r\n", "/Config:\"line1\nline2\r\n\""},
      {" ", "/Config:\" \""},
      {"$HOME `x` ; # | & * ?", "/Config:\"$HOME `x` ; # | & * ?\""},
      {"/Buffers:6", "/Config:/Buffers:6"},
      {"\"/Buffers:6\" /AutoStart", "/Config:\"\\\"/Buffers:6\\\" /AutoStart\""},
  };
  for (const auto& c : cases) {
    VACOptions o;
    o.set("Config", c.value);
    o.set("WindowName", c.value);
    EXPECT_EQ(o.args().back(), std::string("/Config:") + c.value);
    std::string text = o.text();
    EXPECT_EQ(text.substr(text.find("/Config:")), c.written) << c.value;
    VACOptions back(text);
    EXPECT_EQ(back.get("Config"), c.value) << text;
    EXPECT_EQ(back.get("WindowName"), c.value) << text;
    EXPECT_EQ(back.size(), 2u) << text;
  }
}

// The text form is also the option part of the Audio Repeater command line, which the
// program and the process table read by the Windows rules: those read the same words,
// except where a run of backslashes stands before an ordinary character.
TEST(VACOptions, CommandLineReadsTheSameByWindowsRules) {
  const char* values[] = {
      "C:\\vac\\a.cfg",
      "C:\\Program Files\\VAC\\",
      "my rep:MME",
      "say \"hi\"",
      "a\\\"b",
      "\\",
      "\\\\",
      "it's",
      "a\tb",
      "Lautsprecher (Gerät)",
      "50",
  };
  for (const char* value : values) {
    VACOptions o;
    o.set("Config", value);
    o.set("WindowName", value);
    o.set("AutoStart");
    Words words = platform::splitWindowsCommandLine("\"C:\\VAC\\audiorepeater.exe\" " + o.text());
    ASSERT_FALSE(words.empty());
    words.erase(words.begin());
    EXPECT_EQ(words, o.args()) << value;
  }
}
