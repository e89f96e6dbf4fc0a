/*
 * Checks how default options for SoX and VAC repeaters are read from ini sections, merged with
 * typed words and stored again, together with the word parsing and name matching the commands rely
 * on. The sections are parsed from text in memory, so no files are involved. The SoX path goes
 * full circle, from parsing through merging and storing to writing and parsing again, while the
 * VAC path is checked directly on the section it changed. Refusals are compared by their exact
 * message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/defaultscommand.h"
#include "commands/deletecommand.h"
#include "corekit/argsplit.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "repeaters/typewords.h"
#include "sox/soxdefaults.h"
#include "vac/vacdefaults.h"

namespace {

using Strings = std::vector<std::string>;

corekit::IniSection tree(const std::string& text) { return corekit::parseIni(text, "test"); }

// A word has to match as a whole and is not trimmed: "so", "soxx" and " ks" name no type. An
// unknown word yields an empty string rather than an exception, so callers have to test for it.
TEST(TypeWords, CanonicalFormInAnyLetterCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"mme", "MME"}, {"MmE", "MME"}, {"ks", "KS"}, {"Ks", "KS"}, {"sox", "SoX"},
      {"SOX", "SoX"}, {"SoX", "SoX"}, {"", ""},     {"-", ""},    {"foo", ""},
      {"so", ""},     {"soxx", ""},   {"mmes", ""}, {" ks", ""},
  };
  for (const auto& [word, type] : cases) EXPECT_EQ(ondix::typeWord(word), type) << word;
  EXPECT_EQ(ondix::defaultsSection("KS"), "DefaultKSOptions");
}

// The name ends at the first colon and whatever follows is ignored, so "-/WindowName:my rep:MME"
// gives "WindowName". The lookup ignores case and returns the canonical spelling, as "-/buffers:6"
// gives "Buffers".
TEST(RemovedOption, NamesTheOptionAsAddingWould) {
  const std::pair<const char*, const char*> cases[] = {
      {"-/Buffers", "Buffers"},
      {"-/buffers:6", "Buffers"},
      {"-/CONTQUEUEIN", "ContQueueIn"},
      {"-/WindowName:my rep:MME", "WindowName"},
  };
  for (const auto& [word, name] : cases) EXPECT_EQ(ondix::removedOption(word), name) << word;

  // The message quotes the word without its leading "-" or "-/" but with its value, so "-/Foo:1"
  // is reported as "Foo:1".
  const std::pair<const char*, const char*> bad[] = {
      {"-Buffers", "Unsupported option: Buffers"},
      {"-/Foo:1", "Unsupported option: Foo:1"},
      {"-", "Unsupported option: "},
  };
  for (const auto& [word, text] : bad) {
    try {
      ondix::removedOption(word);
      // Without this line a word that is wrongly accepted would pass unnoticed, because the catch
      // block would never run.
      ADD_FAILURE() << word << " accepted";
    } catch (const corekit::ValueError& e) {
      EXPECT_EQ(std::string(e.what()), text);
    }
  }
}

// The earlier SoX defaults with typed words merged in; what is stored reads back as the
// very set that was shown.
TEST(SoXDefaults, MergedTextIsStoredAndReadsBackAsShown) {
  struct Case {
    const char* earlier;  // the stored value, or nullptr for no section
    Strings typed;
    const char* shown;
  };
  // A typed option replaces an earlier one in its place, and a new one goes after the earlier
  // options but before the effects. "-c 2" with "-q -c 4" becomes " -c 4 -q". Typing "-S" drops an
  // earlier "-q", and effects are appended, never replaced: "vol 2" with "vol 3" keeps both.
  const Case cases[] = {
      {nullptr, {"--input-buffer", "32", "--buffer", "1024"}, " --input-buffer 32 --buffer 1024"},
      {"--buffer 1024", {"--buffer", "512"}, " --buffer 512"},
      {"--buffer=1024 -c 2", {"--buffer=512"}, " --buffer=512 -c 2"},
      {"-c 2", {"--buffer", "512"}, " -c 2 --buffer 512"},
      {"-c", {"-c", "2"}, " -c 2"},
      {"-c 2", {"-q", "-c", "4"}, " -c 4 -q"},
      {"-q vol 0.5", {"-S"}, " -S vol 0.5"},
      {"vol 2", {"vol", "3"}, " vol 2 vol 3"},
      {"", {"-t", "wav", "C:\\my dir\\"}, R"( -t wav "C:\\my dir\\")"},
      {"-c 2", {"pipe it", "'single'"}, R"( -c 2 "pipe it" "'single'")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The earlier text is put between double quotes, so a case whose earlier value itself holds a
    // double quote would need escaping here.
    corekit::IniSection config =
        tree(c.earlier ? std::string("[DefaultSoXOptions]\nall = \"") + c.earlier + "\"\n" : "");
    ondix::SoXOptions opts = ondix::defaultSoXOptions(config);
    opts.add(c.typed);
    EXPECT_EQ(opts.stringForm(), c.shown);

    // The foreign key "other" is there to show that storing changes only the SoX value and leaves
    // the rest of the section alone.
    corekit::IniSection user = tree("[DefaultSoXOptions]\nother = kept\n");
    ondix::storeSoXDefaults(user, opts);
    // Going through the written text, not just the tree in memory, proves that quotes, backslashes
    // and spaces survive the ini format.
    corekit::IniSection reread = corekit::parseIni(corekit::writeIni(user), "reread");
    EXPECT_EQ(ondix::defaultSoXOptions(reread).elements(), opts.elements());
    EXPECT_EQ(reread.section("DefaultSoXOptions")->value("other"), "kept");
  }
}

TEST(VACDefaults, ReadWithoutWhatALaunchSetsItself) {
  corekit::IniSection config = tree(
      "[DefaultMMEOptions]\nBufferMs = 50\ninput = Line 1\nOUTPUT = x\nwindowname = w\n"
      "autostart =\nPriority = High\n");
  // Input, output, window name and autostart are left out in whatever case they are written, and
  // the remaining keys keep their order.
  EXPECT_EQ(ondix::defaultVACOptions(config, "MME").text(), "/BufferMs:50 /Priority:High");
  EXPECT_EQ(ondix::defaultVACOptions(config, "KS").text(), "");

  // The key "buffers" is valid, so the refusal can only come from "foo". One unknown key fails the
  // whole read instead of being skipped.
  try {
    ondix::defaultVACOptions(tree("[DefaultKSOptions]\nbuffers = 6\nfoo = 1\n"), "KS");
    ADD_FAILURE() << "an unknown key was accepted";
  } catch (const corekit::ValueError& e) {
    EXPECT_EQ(std::string(e.what()), "Unsupported option: foo");
  }
}

TEST(VACDefaults, StoringReplacesAndRemovesKeysInAnyLetterCase) {
  struct Case {
    const char* name;
    const char* before;  // keys of [DefaultMMEOptions] in the user file
    const char* set;     // the set's text form
    Strings removed;
    std::vector<std::pair<std::string, std::string>> after;
  };
  // Keys are stored in lower case while values keep theirs. An option both removed and set ends up
  // set: "buffers = 6" with "Buffers" removed and "/Buffers:8" given leaves 8.
  const Case cases[] = {
      {"new section", "", "/BufferMs:50 /Buffers:6", {}, {{"bufferms", "50"}, {"buffers", "6"}}},
      {"key of another case replaced", "BufferMs = 40\n", "/BufferMs:50", {}, {{"bufferms", "50"}}},
      {"removed in any case, others kept",
       "bufferms = 50\nBUFFERS = 6\nPriority = High\n",
       "/BufferMs:50 /Priority:High",
       {"Buffers"},
       {{"bufferms", "50"}, {"priority", "High"}}},
      {"removed, then added again", "buffers = 6\n", "/Buffers:8", {"Buffers"}, {{"buffers", "8"}}},
      {"removing what is not there", "", "", {"Buffers"}, {}},
      {"flag", "", "/AutoStart", {}, {{"autostart", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    corekit::IniSection user = tree(std::string("[DefaultMMEOptions]\n") + c.before);
    ondix::storeVACDefaults(user, "MME", ondix::VACOptions(c.set), c.removed);
    EXPECT_EQ(user.section("DefaultMMEOptions")->items(), c.after);
  }
}

TEST(VACDefaults, ClearingLeavesAnEmptySection) {
  corekit::IniSection user =
      tree("[DefaultKSOptions]\nbuffers = 6\n[DefaultMMEOptions]\nbuffers = 6\n");
  ondix::clearDefaults(user, "KS");
  // This has to be an ASSERT, as the next line dereferences the pointer.
  ASSERT_NE(user.section("DefaultKSOptions"), nullptr);
  EXPECT_TRUE(user.section("DefaultKSOptions")->empty());
  EXPECT_FALSE(user.section("DefaultMMEOptions")->empty());
}

// A plain word matches a part of a name, and the prefix "r:" in either case makes the rest a
// regular expression that is searched for; both ignore case. The result follows the order of the
// names, not of the words, and lists a name once even if several words match it, as "bath" does
// for "r:h$" and "bath".
TEST(DeleteMatching, PartsAndExpressionsInNameOrder) {
  const Strings names = {"hall", "Hub", "bath", "h1 desk", "desk H1", "other", "BOOTH"};
  const std::pair<Strings, Strings> cases[] = {
      {{"h1"}, {"h1 desk", "desk H1"}},
      {{"r:^h"}, {"hall", "Hub", "h1 desk"}},
      {{"R:^h"}, {"hall", "Hub", "h1 desk"}},
      {{"r:h$"}, {"bath", "BOOTH"}},
      {{"r:h$", "r:^h", "bath"}, {"hall", "Hub", "bath", "h1 desk", "BOOTH"}},
      {{"zz"}, {}},
      {{"r:"}, names},
      {{"r:^(hall|other)$"}, {"hall", "other"}},
      {{"r"}, {"other"}},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(corekit::shellJoin(words));
    EXPECT_EQ(ondix::matchingNames(names, words), expected);
  }
  // "hall" alone would match, but the broken expression after it still fails the whole call, so a
  // deletion never starts from a partial list.
  EXPECT_THROW(ondix::matchingNames(names, {"hall", "r:(h"}), corekit::ValueError);
  // An invalid expression fails even where no name is there to match.
  EXPECT_THROW(ondix::matchingNames({}, {"r:[x"}), corekit::ValueError);
}

}  // namespace
