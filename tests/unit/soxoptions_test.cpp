/*
 * Checks SoXOptions, which holds a SoX command line as a list of words from the typed options to
 * the finished call. add() merges new options into held ones, and prepareCommandLine puts in the
 * endpoints, expands shortcut words and adds a "--comment=" marker with the repeater's name, the
 * two endpoint indexes and the typed options. Built from such a line again, the object finds name,
 * endpoints and effects through that marker. Much of the file therefore prepares a line, reads it
 * back and compares, or checks that a refused call changes nothing.
 */
#include "sox/soxoptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "corekit/argsplit.h"
#include "corekit/errors.h"
#include "platform/system.h"
#include "platform/wincmdline.h"
#include "sox/soxdevice.h"
#include "sox/soxinstall.h"
#include "sox/soxoptionwords.h"

using ondix::Endpoint;
using ondix::EndpointKind;
using ondix::OptionsMode;
using ondix::SoXOptions;
using Words = std::vector<std::string>;

namespace {

// Asked from the code under test, so the expected lists hold for whichever device type this
// platform uses.
const std::string T = ondix::soxDeviceType();
// The names hold blanks and brackets on purpose: they must stay single arguments and be quoted in
// command text.
const std::string kMic = "Mic In (Example Card)";
const std::string kSpeakers = "Speakers (Example Card)";
const std::string kFolder = "C:\\Tools\\sox";
const Endpoint kMicDev{kMic, EndpointKind::Device};
const Endpoint kSpeakersDev{kSpeakers, EndpointKind::Device};

// Compared as a whole with the failure text, so the wording counts.
const char* const kMarkerOrder =
    "Specify both \"waveIn\" and \"waveOut\" exactly once and in that order, or specify "
    "neither.";

Words elementsOf(const SoXOptions& o) { return o.elements(); }

// The options as the process table would give them back: program first.
SoXOptions readBack(const SoXOptions& prepared) {
  // arguments() puts the program first and CommandLine mode takes it off again, so the indexes in
  // the marker fit the list once more. The options must have been prepared, or arguments() throws.
  return SoXOptions(prepared.arguments(), OptionsMode::CommandLine);
}

}  // namespace

TEST(SoXOptions, MergesOptionsAndAppendsTheRest) {
  // A replaced option stays at its old place and in its old form: "--buffer=1024" plus "--buffer
  // 512" gives "--buffer=512". Replacing stops at the first endpoint or effect in the added text,
  // which is why "-c 1" after "-d" is appended and the held "-c 2" stays.
  struct Case {
    Words start;
    const char* added;
    Words result;
  } cases[] = {
      {{}, "", {}},
      {{}, "-c 2 vol 2", {"-c", "2", "vol", "2"}},
      {{"-c", "2"}, "-c 1", {"-c", "1"}},
      {{"--buffer", "1024"}, "--buffer 512", {"--buffer", "512"}},
      {{"--buffer=1024"}, "--buffer=512", {"--buffer=512"}},
      {{"--buffer", "1024"}, "--buffer=512", {"--buffer", "512"}},
      {{"--buffer=1024"}, "--buffer 512", {"--buffer=512"}},
      {{"--buffer=1024"}, "--buffer=", {"--buffer="}},
      {{"-c", "2"}, "-c", {"-c", "2"}},  // no value: the earlier one stays
      {{}, "-V", {"-V"}},
      {{}, "-r=44100", {"-r=44100"}},
      {{"-V"}, "-V 3", {"-V", "3"}},  // a flag given last gets the value after it
      {{}, "-q -c 2", {"-q", "-c", "2"}},
      // A flag is an option too: the options after it still replace the held ones.
      {{"-c", "2"}, "-q -c 1", {"-c", "1", "-q"}},
      {{}, "-x waveIn -c 2 waveOut vol 2", {"-x", "waveIn", "-c", "2", "waveOut", "vol", "2"}},
      {{}, "-x WAVEIN", {"-x", "WAVEIN"}},
      {{}, "-t wav waveIn waveOut vol 2", {"-t", "wav", "waveIn", "waveOut", "vol", "2"}},
      {{"-c", "2"}, "-d -c 1", {"-c", "2", "-d", "-c", "1"}},
      {{"-c", "2"}, "-r 48000 -c 1 vol 2", {"-c", "1", "-r", "48000", "vol", "2"}},
      {{"-c", "2", "vol", "2"}, "vol 3", {"-c", "2", "vol", "2", "vol", "3"}},
      {{}, "--plot 'a b' \"c d\"", {"--plot", "a b", "c d"}},
      {{"--buffer2=5", "--buffer", "1"}, "--buffer 7", {"--buffer2=5", "--buffer", "7"}},
      // New options go before the effects and endpoints already held: SoX reads words
      // after an effect as that effect's arguments.
      {{"vol", "0.5"}, "--buffer 256", {"--buffer", "256", "vol", "0.5"}},
      {{"-c", "2", "vol", "0.5"}, "-r=48000", {"-c", "2", "-r=48000", "vol", "0.5"}},
      {{"-c", "2", "vol", "2"}, "-q -c 1 bass 3", {"-c", "1", "-q", "vol", "2", "bass", "3"}},
      {{"-x", "waveIn", "waveOut", "vol", "2"},
       "-c 1",
       {"-x", "-c", "1", "waveIn", "waveOut", "vol", "2"}},
      {{"-S", "-d", "x.wav"}, "--buffer 9", {"-S", "--buffer", "9", "-d", "x.wav"}},
      {{"vol", "2"}, "-V", {"-V", "vol", "2"}},
  };
  for (const auto& c : cases) {
    SoXOptions o(c.start);
    // The added text is split into words here, while the held ones are given as a list already.
    o.add(c.added);
    EXPECT_EQ(elementsOf(o), c.result) << c.added;
  }
}

// SoX's flags take no value, so the words after a held flag are effects and a new option
// goes before them; options of one setting replace each other; numbers are effect
// arguments, never options. Every merged list keeps the held effects whole after its
// options, so the stored defaults still launch.
TEST(SoXOptions, MergedOptionsNeverSplitTheEffects) {
  // Options count as the same setting whatever their spelling: "-r 44100" replaces "--rate 48000",
  // and the new spelling is the one kept. With "-q --clobber" held, "--no-clobber -S" gives "-S
  // --no-clobber", because each takes the place of its own counterpart: -S that of -q, and
  // --no-clobber that of --clobber.
  struct Case {
    Words held;
    const char* added;
    Words result;
  } cases[] = {
      {{"-q", "vol", "0.5"}, "-S", {"-S", "vol", "0.5"}},
      {{"--norm", "vol", "0.5"}, "-G", {"--norm", "-G", "vol", "0.5"}},
      {{"-S", "vol", "0.5"}, "-V3", {"-S", "-V3", "vol", "0.5"}},
      {{"-V3", "vol", "0.5"}, "-V1", {"-V1", "vol", "0.5"}},
      {{"-D", "treble", "3"}, "--no-show-progress", {"-D", "--no-show-progress", "treble", "3"}},
      {{"-G", "vol", "-3dB"}, "--buffer 512", {"-G", "--buffer", "512", "vol", "-3dB"}},
      {{"-S", "gain", "-6"}, "-D", {"-S", "-D", "gain", "-6"}},
      {{"-v", "-1", "vol", "2"}, "-G", {"-v", "-1", "-G", "vol", "2"}},
      {{"--norm=-3", "vol", "0.5"}, "--norm", {"--norm", "vol", "0.5"}},
      {{"--norm", "vol", "0.5"}, "--norm=-1", {"--norm=-1", "vol", "0.5"}},
      {{"-r48000", "vol", "0.5"}, "-r 44100", {"-r", "44100", "vol", "0.5"}},
      {{"--rate", "48000", "vol", "0.5"}, "-r 44100", {"-r", "44100", "vol", "0.5"}},
      {{"-e", "signed-integer", "vol", "0.5"},
       "-b 16 -S",
       {"-e", "signed-integer", "-b", "16", "-S", "vol", "0.5"}},
      {{"-m", "vol", "0.5"}, "--combine merge", {"--combine", "merge", "vol", "0.5"}},
      {{"-t", "wav", "vol", "0.5"}, "-t raw", {"-t", "raw", "vol", "0.5"}},
      {{"-q", "--clobber", "vol", "0.5"}, "--no-clobber -S", {"-S", "--no-clobber", "vol", "0.5"}},
      {{"--temp", "/tmp", "-q", "vol", "0.5"}, "-G", {"--temp", "/tmp", "-q", "-G", "vol", "0.5"}},
      // A number typed first is an effect's argument and goes with the effects.
      {{"-q", "vol", "0.5"}, "-6", {"-q", "vol", "0.5", "-6"}},
      {{"-q"}, "-3", {"-q", "-3"}},  // SoX's 24-bit sample flag
  };
  for (const auto& c : cases) {
    SoXOptions o(c.held);
    o.add(c.added);
    EXPECT_EQ(elementsOf(o), c.result) << c.added;
  }
  // A value option typed without its value changes nothing when one is held, and is
  // refused otherwise: stored alone it would fail every launch.
  SoXOptions held("--buffer 512 vol 0.5");
  // The held value sits before an effect, so a wrong reading of the bare option could swallow
  // "vol" as its value.
  held.add("--buffer");
  EXPECT_EQ(elementsOf(held), (Words{"--buffer", "512", "vol", "0.5"}));
  SoXOptions none("vol 0.5");
  EXPECT_THROW(none.add("-c"), corekit::ValueError);
  // The refusal must come before anything is added.
  EXPECT_EQ(elementsOf(none), (Words{"vol", "0.5"}));
  // Read back from a text stored so, it is kept and named by the check.
  SoXOptions alone("-S -c");
  // Construction accepts what add() refuses, so that stored texts can still be opened;
  // checkOptionValues() is the step that reports them.
  EXPECT_EQ(elementsOf(alone), (Words{"-S", "-c"}));
  EXPECT_THROW(alone.checkOptionValues(), corekit::ValueError);
  EXPECT_NO_THROW(held.checkOptionValues());
}

// Which words are SoX's options, which setting they make and how many words they take.
TEST(SoXOptionWords, ReadsOptionsAsSoXDoes) {
  // The width counts the words an option takes up, its value included, so adding it to the index
  // leads to the next option. An option that lacks its value has the form Missing and width 1. A
  // minus followed by a number is no option, with the exception of flags such as "-3", and names
  // that SoX uses for endpoints, such as "-d" and "-n", end the options.
  struct Case {
    Words words;
    std::optional<std::string> setting;  // nullopt: the effects or endpoints begin here
    ondix::OptionValueForm form;
    std::size_t width;
  } cases[] = {
      {{"vol", "0.5"}, std::nullopt, {}, 0},
      {{"-6"}, std::nullopt, {}, 0},
      {{"-3dB"}, std::nullopt, {}, 0},
      {{"-.5"}, std::nullopt, {}, 0},
      {{"-"}, std::nullopt, {}, 0},
      {{"-d", "x"}, std::nullopt, {}, 0},
      {{"-n"}, std::nullopt, {}, 0},
      {{"-p", "x"}, std::nullopt, {}, 0},
      {{"--sox-pipe"}, std::nullopt, {}, 0},
      {{"--null"}, std::nullopt, {}, 0},
      {{"--default-device"}, std::nullopt, {}, 0},
      {{"-t", "wav"}, "type", ondix::OptionValueForm::NextWord, 2},
      {{"-traw"}, "type", ondix::OptionValueForm::Attached, 1},
      {{"--endian", "big"}, "endian", ondix::OptionValueForm::NextWord, 2},
      // A start of one long option's name is that option; a start several share is not.
      {{"--buf", "512"}, "buffer", ondix::OptionValueForm::NextWord, 2},
      {{"--no-sh"}, "progress", ondix::OptionValueForm::None, 1},
      {{"--comm", "x"}, "--comm", ondix::OptionValueForm::None, 1},
      {{"--", "x"}, "--", ondix::OptionValueForm::None, 1},
      // Ondix's own option, by its whole name only.
      {{"--delay-bound", "500"}, "delay-bound", ondix::OptionValueForm::NextWord, 2},
      {{"--delay-bound=500"}, "delay-bound", ondix::OptionValueForm::Equals, 1},
      {{"--delay", "500"}, "--delay", ondix::OptionValueForm::None, 1},
      {{"-q", "vol"}, "progress", ondix::OptionValueForm::None, 1},
      {{"--show-progress", "vol"}, "progress", ondix::OptionValueForm::None, 1},
      {{"--norm", "vol"}, "norm", ondix::OptionValueForm::None, 1},
      {{"--norm=-3", "vol"}, "norm", ondix::OptionValueForm::Equals, 1},
      {{"-G", "vol"}, "guard", ondix::OptionValueForm::None, 1},
      {{"-V3", "vol"}, "verbosity", ondix::OptionValueForm::Attached, 1},
      {{"-V", "3"}, "verbosity", ondix::OptionValueForm::None, 1},
      {{"-3", "vol"}, "bits", ondix::OptionValueForm::None, 1},
      {{"--buffer", "512"}, "buffer", ondix::OptionValueForm::NextWord, 2},
      {{"--buffer=512"}, "buffer", ondix::OptionValueForm::Equals, 1},
      {{"--buffer"}, "buffer", ondix::OptionValueForm::Missing, 1},
      {{"-v", "-1"}, "volume", ondix::OptionValueForm::NextWord, 2},
      {{"-r48000"}, "rate", ondix::OptionValueForm::Attached, 1},
      {{"-m", "vol"}, "combine", ondix::OptionValueForm::None, 1},
      {{"--temp", "/tmp"}, "temp", ondix::OptionValueForm::NextWord, 2},
      // Options SoX does not have: one word, as SoX's option parser reads them.
      {{"--later", "x"}, "--later", ondix::OptionValueForm::None, 1},
      {{"--later", "-S"}, "--later", ondix::OptionValueForm::None, 1},
      {{"-Z", "waveIn"}, "-Z", ondix::OptionValueForm::None, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front());
    auto option = ondix::soxOptionAt(c.words, 0);
    // An ASSERT, because a mismatch would let the lines below read an empty optional. Where both
    // are empty there is nothing more to compare.
    ASSERT_EQ(option.has_value(), c.setting.has_value());
    if (!option) continue;
    EXPECT_EQ(option->setting, *c.setting);
    EXPECT_EQ(option->form, c.form);
    EXPECT_EQ(option->width, c.width);
  }
  // -q takes one word, -c two and --norm one, so the options end at index 4, where "vol" stands.
  EXPECT_EQ(ondix::soxOptionPartEnd(Words{"-q", "-c", "2", "--norm", "vol", "-3dB"}), 4u);
  // With no effects at all the end is the size of the list, even when the last option has no
  // value.
  EXPECT_EQ(ondix::soxOptionPartEnd(Words{"-q", "--buffer"}), 2u);
}

TEST(SoXOptions, AddsListsWithoutSplitting) {
  SoXOptions o("-c 2");
  // Words given as a list are taken as they are: blanks and backslashes stay inside the element.
  // Merging still applies, so "1 2" replaces the earlier value of -c.
  o.add(Words{"-c", "1 2", "Mic  In", "x\\y"});
  EXPECT_EQ(elementsOf(o), (Words{"-c", "1 2", "Mic  In", "x\\y"}));
  SoXOptions other("--buffer 64 vol 2");
  SoXOptions merged("--buffer 32");
  // Another SoXOptions is merged like typed words: its --buffer replaces the held one and its
  // effects follow.
  merged.add(other);
  EXPECT_EQ(elementsOf(merged), (Words{"--buffer", "64", "vol", "2"}));
  // Text is split by quotes, so a quote without its end is refused both by add() and by the
  // constructor.
  EXPECT_THROW(o.add("'unclosed"), corekit::ValueError);
  EXPECT_THROW(SoXOptions("vol \"2"), corekit::ValueError);
}

TEST(SoXOptions, StringForm) {
  EXPECT_EQ(SoXOptions().stringForm(), "");
  // A form that is not empty starts with a blank, so it can be put straight after other text; the
  // marker's last field shows the same blank.
  EXPECT_EQ(SoXOptions("vol 2").stringForm(), " vol 2");
  EXPECT_EQ(SoXOptions(Words{"Mic In", "|sox a.wav -p", "say \"x\"", ""}).stringForm(),
            R"( "Mic In" "|sox a.wav -p" "say \"x\"" "")");
  // Every element reads back as the word it is, both quote characters included.
  Words odd = {"it's \"x\"", "a\\b", "", "#x"};
  EXPECT_EQ(corekit::splitArgs(SoXOptions(odd).stringForm()), odd);
  // Unlike stringForm(), this result has no leading blank. The double blank is gone because the
  // text was split into words first.
  EXPECT_EQ(SoXOptions::expandCustomEffects(SoXOptions("-c 2 h100  vol 2")),
            "-c 2 highpass 100 vol 2");
}

// Follows one call through by hand: -q is element 0, the source group takes 1 to 3, the marker is
// 4 and the destination group takes 5 to 7. The marker's 3 and 7 thus point at the names
// themselves, not at their "-t".
TEST(SoXOptions, WorkedExampleIndexesPointAtTheEndpoints) {
  SoXOptions o("vol 2");
  SoXOptions& same = o.prepareCommandLine(kFolder, kMicDev, kSpeakersDev, "Desk");
  // The call changes the object in place and returns it, so calls can be chained.
  EXPECT_EQ(&same, &o);
  const Words expected = {"-q", "-t", T,         kMic,  "--comment=Ondix|Desk|3|7| vol 2",
                          "-t", T,    kSpeakers, "vol", "2"};
  ASSERT_EQ(elementsOf(o), expected);
  EXPECT_EQ(o[3], kMic);
  EXPECT_EQ(o[7], kSpeakers);
  ASSERT_TRUE(o.path());
  EXPECT_EQ(*o.path(), kFolder);

  // Joined through the platform's path type, so the expected separator is the one used on this
  // system.
  std::string program = platform::fromPath(platform::toPath(kFolder) / ondix::soxProgramName());
  EXPECT_EQ(o.program(), program);
  Words args = o.arguments();
  // The program is not one of the stored elements. arguments() puts it in front, which shifts
  // every index by one until it is taken off again.
  EXPECT_EQ(args.front(), program);
  EXPECT_EQ(Words(args.begin() + 1, args.end()), expected);
  // The program is quoted even though this folder has no blank; the other words are quoted where
  // they hold one.
  EXPECT_EQ(o.commandLine(), "\"" + program + "\" -q -t " + T +
                                 " \"Mic In (Example Card)\" \"--comment=Ondix|Desk|3|7| vol "
                                 "2\" -t " +
                                 T + " \"Speakers (Example Card)\" vol 2");
  // The Windows text splits back into the same arguments.
  EXPECT_EQ(platform::splitWindowsCommandLine(o.commandLine()), args);
}

TEST(SoXOptions, PreparesTheArgumentList) {
  // A device takes three elements, "-t", the type and the name, whereas a file or "-d" takes just
  // one. This is why the destination index differs between cases with the same options.
  const Endpoint take{"C:\\rec\\take.wav", EndpointKind::NonDevice};
  const Endpoint dflt{"-d", EndpointKind::NonDevice};
  // waveIn and waveOut, in any letter case, are replaced by the endpoints. Without them both
  // endpoints go between SoX's options and the first effect, or right after -q when only "-c 2" is
  // given. The marker always comes just before the destination group. In "-c 1 WAVEIN vol 2
  // WaveOut" the source -d lands at 3, "vol 2" at 4 and 5, the marker at 6 and the file at 7,
  // which gives 3|7.
  struct Case {
    const char* options;
    Endpoint in, out;
    const char* name;
    Words result;
  } cases[] = {
      {"",
       kMicDev,
       kSpeakersDev,
       "",
       {"-q", "-t", T, kMic, "--comment=Ondix||3|7|", "-t", T, kSpeakers}},
      {"vol 2",
       kMicDev,
       take,
       "",
       {"-q", "-t", T, kMic, "--comment=Ondix||3|5| vol 2", take.spec, "vol", "2"}},
      {"-c 2",
       kMicDev,
       kSpeakersDev,
       "",
       {"-q", "-t", T, kMic, "--comment=Ondix||3|7| -c 2", "-t", T, kSpeakers, "-c", "2"}},
      {"--input-buffer 32 --buffer 1024 vol 2",
       kMicDev,
       kSpeakersDev,
       "",
       {"-q", "--input-buffer", "32", "--buffer", "1024", "-t", T, kMic,
        "--comment=Ondix||7|11| --input-buffer 32 --buffer 1024 vol 2", "-t", T, kSpeakers, "vol",
        "2"}},
      {"-x waveIn -c 2 waveOut vol 2",
       kMicDev,
       kSpeakersDev,
       "",
       {"-q", "-x", "-t", T, kMic, "-c", "2", "--comment=Ondix||4|10| -x waveIn -c 2 waveOut vol 2",
        "-t", T, kSpeakers, "vol", "2"}},
      {"-t wav waveIn waveOut vol 2",
       kMicDev,
       kSpeakersDev,
       "n",
       {"-q", "-t", "wav", "-t", T, kMic, "--comment=Ondix|n|5|9| -t wav waveIn waveOut vol 2",
        "-t", T, kSpeakers, "vol", "2"}},
      {"-c 1 WAVEIN vol 2 WaveOut",
       dflt,
       take,
       "",
       {"-q", "-c", "1", "-d", "vol", "2", "--comment=Ondix||3|7| -c 1 WAVEIN vol 2 WaveOut",
        take.spec}},
      {"", dflt, kSpeakersDev, "x", {"-q", "-d", "--comment=Ondix|x|1|5|", "-t", T, kSpeakers}},
      // The endpoints go after the options' values, words or numbers.
      {"-e signed-integer -r 48k vol 2",
       kMicDev,
       take,
       "",
       {"-q", "-e", "signed-integer", "-r", "48k", "-t", T, kMic,
        "--comment=Ondix||7|9| -e signed-integer -r 48k vol 2", take.spec, "vol", "2"}},
      {"-c 2 17 vol 2",  // digits only never make the default place
       dflt,
       take,
       "",
       {"-q", "-c", "2", "17", "-d", "--comment=Ondix||4|6| -c 2 17 vol 2", take.spec, "vol", "2"}},
  };
  for (const auto& c : cases) {
    SoXOptions o(c.options);
    o.prepareCommandLine(kFolder, c.in, c.out, c.name);
    EXPECT_EQ(elementsOf(o), c.result) << c.options;
    // Reading the line back must give everything that went in, which checks the indexes without
    // relying on the lists written above.
    SoXOptions back = readBack(o);
    EXPECT_EQ(back.source(), c.in.spec) << c.options;
    EXPECT_EQ(back.destination(), c.out.spec) << c.options;
    EXPECT_EQ(back.sourceKind(), c.in.kind) << c.options;
    EXPECT_EQ(back.destinationKind(), c.out.kind) << c.options;
    EXPECT_EQ(back.name(), c.name) << c.options;
    // The marker keeps the options as they were typed, waveIn and waveOut included, so they can be
    // edited and prepared again. They are compared with a fresh object because o itself has been
    // changed.
    EXPECT_EQ(back.cmd(), SoXOptions(c.options).stringForm()) << c.options;
    EXPECT_EQ(back.effects(), SoXOptions(c.options).stringForm()) << c.options;
  }
}

TEST(SoXOptions, EndpointKindsFollowTheNonDeviceTestByDefault) {
  SoXOptions o;
  // Given as plain texts, the endpoints get their kind from their form: a text starting with "|"
  // is a pipe, so it goes in without a "-t" group, and its index is 1.
  o.prepareCommandLine(kFolder, "|sox a.wav -p", kSpeakers);
  EXPECT_EQ(elementsOf(o),
            (Words{"-q", "|sox a.wav -p", "--comment=Ondix||1|5|", "-t", T, kSpeakers}));
}

TEST(SoXOptions, RefusesMisplacedEndpointMarkers) {
  // Each marker may appear once at most, both or neither, and waveIn first. Letter case does not
  // matter, so "waveout WaveOut" counts as two.
  for (const char* options :
       {"waveOut waveIn", "waveIn waveIn waveOut", "waveIn", "waveOut", "waveIn waveOut waveOut",
        "vol 2 waveOut", "WAVEIN waveout WaveOut"}) {
    SoXOptions o(options);
    Words before = elementsOf(o);
    try {
      o.prepareCommandLine(kFolder, kMicDev, kSpeakersDev);
      ADD_FAILURE() << "no failure for " << options;
    } catch (const corekit::ValueError& e) {
      EXPECT_STREQ(e.what(), kMarkerOrder) << options;
    }
    // The order is checked before anything is inserted and before the path is set, so the same
    // object can be corrected and prepared after the failure.
    EXPECT_EQ(elementsOf(o), before) << options;
    EXPECT_FALSE(o.path());
  }
}

TEST(SoXOptions, RefusesNamesWithBarsAndSecondPreparation) {
  SoXOptions o("vol 2");
  // A bar separates the marker's fields, so one inside the name would move the indexes to other
  // fields.
  EXPECT_THROW(o.prepareCommandLine(kFolder, kMicDev, kSpeakersDev, "a|b"), corekit::ValueError);
  EXPECT_EQ(elementsOf(o), (Words{"vol", "2"}));
  // Works on the same object, since the refused call has left it unprepared.
  o.prepareCommandLine(kFolder, kMicDev, kSpeakersDev, "ab");
  // A prepared list already has a marker and endpoints. A second preparation would add another
  // set, so it is refused even with the same arguments.
  EXPECT_THROW(o.prepareCommandLine(kFolder, kMicDev, kSpeakersDev, "ab"), corekit::ValueError);
  // Any word is kept in the marker's command, both quote characters included.
  SoXOptions quoted(Words{"it's \"x\""});
  quoted.prepareCommandLine(kFolder, kMicDev, kSpeakersDev);
  EXPECT_EQ(corekit::splitArgs(quoted.cmd()), (Words{"it's \"x\""}));
}

// The marker is found as the first "--comment=" element: an option or endpoint of that
// form would be read in its place, naming the wrong repeater and endpoints.
TEST(SoXOptions, RefusesCommentElementsBeforeTheMarkerCanBeMisread) {
  // As an endpoint this name has the full form of a marker, with indexes of its own.
  const Endpoint commentFile{"--comment=Ondix|rec|1|3", EndpointKind::NonDevice};
  struct Case {
    const char* options;
    Endpoint in, out;
  } cases[] = {
      {"--comment=Ondix|x|1|2 vol 2", kMicDev, kSpeakersDev},
      {"vol 2 --comment=note", kMicDev, kSpeakersDev},
      {"", commentFile, kSpeakersDev},
      {"", kMicDev, commentFile},
  };
  for (const auto& c : cases) {
    SoXOptions o(c.options);
    Words before = elementsOf(o);
    // Refused whether the element would stand before or after the real marker, so what may be used
    // does not depend on its position.
    EXPECT_THROW(o.prepareCommandLine(kFolder, c.in, c.out, "Desk"), corekit::ValueError)
        << c.options << " " << c.in.spec;
    EXPECT_EQ(elementsOf(o), before);
  }
}

TEST(SoXOptions, PathNotSetBeforePreparation) {
  // Options built from effects text or from nothing have no program folder, and both ways of
  // getting the command line need one.
  for (const SoXOptions& o : {SoXOptions("vol 2"), SoXOptions()}) {
    try {
      (void)o.commandLine();
      ADD_FAILURE() << "no failure";
    } catch (const corekit::ValueError& e) {
      EXPECT_STREQ(e.what(), "Path not set");
    }
    EXPECT_THROW(o.arguments(), corekit::ValueError);
  }
  SoXOptions o;
  o.prepareCommandLine("", kMicDev, kSpeakersDev);
  EXPECT_THROW(o.commandLine(), corekit::ValueError);
}

// Shortcut words are expanded element by element: device names keep their blanks, the
// marker keeps the user's words, and the indexes point at the endpoints.
TEST(SoXOptions, ExpandsShortcutsAsSeparateArguments) {
  // The runs of blanks show that names are never split and joined again.
  const Endpoint spaced{"Mic  In   (Card)", EndpointKind::Device};
  // SoXFX would refuse this name, taking ".wav" as part of the DTMF keys, so the case passes only
  // if endpoints are left out of the expansion.
  const Endpoint dtmfFile{"dtmf1.wav", EndpointKind::NonDevice};
  struct Case {
    // The indexes are those after expansion: "h100" before waveIn becomes two elements, so the
    // source group starts at 3 and the name is at 5. Indexes counted on the typed words would
    // point at the wrong element.
    Words options;
    Endpoint in, out;
    Words result;
  } cases[] = {
      {{"h100", "waveIn", "waveOut", "l200"},
       kMicDev,
       kSpeakersDev,
       {"-q", "highpass", "100", "-t", T, kMic, "--comment=Ondix||5|9| h100 waveIn waveOut l200",
        "-t", T, kSpeakers, "lowpass", "200"}},
      {{"-c", "2", "h100"},
       spaced,
       kSpeakersDev,
       {"-q", "-c", "2", "-t", T, spaced.spec, "--comment=Ondix||5|9| -c 2 h100", "-t", T,
        kSpeakers, "highpass", "100"}},
      {{"sil2"},
       kMicDev,
       dtmfFile,
       {"-q", "-t", T, kMic, "--comment=Ondix||3|5| sil2", dtmfFile.spec, "silence", "1", "0", "2%",
        "-1", "0", "2%"}},
      {{"vol", "h100 l200"},  // one element with a blank is not a shortcut word
       kMicDev,
       kSpeakersDev,
       {"-q", "-t", T, kMic, "--comment=Ondix||3|7| vol \"h100 l200\"", "-t", T, kSpeakers, "vol",
        "h100 l200"}},
      {{"eqs300-60", "vol", "2"},  // a word that expands to nothing leaves no argument
       kMicDev,
       kSpeakersDev,
       {"-q", "-t", T, kMic, "--comment=Ondix||3|7| eqs300-60 vol 2", "-t", T, kSpeakers, "vol",
        "2"}},
  };
  for (const auto& c : cases) {
    SoXOptions o(c.options);
    o.prepareCommandLine(kFolder, c.in, c.out);
    EXPECT_EQ(elementsOf(o), c.result) << SoXOptions(c.options).stringForm();
    SoXOptions back = readBack(o);
    EXPECT_EQ(back.source(), c.in.spec);
    EXPECT_EQ(back.destination(), c.out.spec);
    // The effects come from the marker, so they are the typed shortcuts and not the expanded
    // words.
    EXPECT_EQ(back.effects(), SoXOptions(c.options).stringForm());
    // The Windows text keeps every argument whole, runs of blanks included.
    Words args = platform::splitWindowsCommandLine(o.commandLine());
    // The first argument is the program, which is not among the elements.
    EXPECT_EQ(Words(args.begin() + 1, args.end()), c.result);
  }
}

TEST(SoXOptions, FmChainGroupsStayWholeArguments) {
  SoXOptions o("fms");
  o.prepareCommandLine(kFolder, kMicDev, kSpeakersDev);
  // Stops the test before the indexes below would reach past the end.
  ASSERT_GT(o.size(), 17u);
  EXPECT_EQ(o[8], "gain");
  // The chain starts at 8, after -q, the source group, the marker and the destination group. Its
  // first quoted group is argument 9 of the chain, so it stands at 17, without its quotes.
  EXPECT_EQ(o[17], "0.005,0.1 -47,-40,-34,-34,-17,-33");
  EXPECT_EQ(o[4], "--comment=Ondix||3|7| fms");
}

TEST(SoXOptions, FailedExpansionLeavesTheOptionsUnchanged) {
  // "eqs.." looks like a shortcut but holds no number, so the failure comes in the middle of the
  // preparation, after "vol 2" has been read.
  SoXOptions o("vol 2 eqs..");
  EXPECT_THROW(o.prepareCommandLine(kFolder, kMicDev, kSpeakersDev), corekit::ValueError);
  EXPECT_EQ(elementsOf(o), (Words{"vol", "2", "eqs.."}));
  EXPECT_FALSE(o.path());
}

TEST(SoXOptions, CommandLineModeTakesTheProgramOff) {
  // The text is split by its quotes first, so the marker is one element. With the program gone, -d
  // is at 1 and x.wav at 3, as the marker says.
  SoXOptions fromText("/usr/bin/sox -q -d '--comment=Ondix|n|1|3|' x.wav",
                      OptionsMode::CommandLine);
  ASSERT_TRUE(fromText.path());
  // Here the path is the program itself, whereas after prepareCommandLine it is the folder that
  // holds it.
  EXPECT_EQ(*fromText.path(), "/usr/bin/sox");
  EXPECT_EQ(fromText.program(), "/usr/bin/sox");
  EXPECT_EQ(fromText.source(), "-d");
  EXPECT_EQ(fromText.destination(), "x.wav");
  EXPECT_EQ(fromText.name(), "n");
  EXPECT_EQ(fromText.arguments(),
            (Words{"/usr/bin/sox", "-q", "-d", "--comment=Ondix|n|1|3|", "x.wav"}));
  // In the default mode the first word is an ordinary element and no program is looked for.
  EXPECT_FALSE(SoXOptions("-q -d").path());
}

TEST(SoXOptions, ReadsMarkers) {
  // Just the first four bars separate fields; later ones belong to the command, so "|2|3|||"
  // leaves "||". A marker with no fifth field reads as an empty command. If there are several
  // comments, the first one counts.
  struct Case {
    Words line;  // after the program
    const char* name;
    const char* cmd;
    const char* in;
    const char* out;
  } cases[] = {
      {{"-q", "-d", "--comment=Ondix|pipe|1|3| -m \"|sox a.wav -p\" vol 2", "x.wav"},
       "pipe",
       " -m \"|sox a.wav -p\" vol 2",
       "-d",
       "x.wav"},
      {{"-q", "-d", "--comment=Ondix|old|1|3", "x.wav"}, "old", "", "-d", "x.wav"},
      {{"-q", "-d", "--comment=Ondix||1|3|", "x.wav", "--comment=Other|z|0|0|q"},
       "",
       "",
       "-d",
       "x.wav"},
      {{"--comment=Ondix|a=b|2|3|||", "-q", "-d", "y.wav"}, "a=b", "||", "-d", "y.wav"},
  };
  for (const auto& c : cases) {
    // Filled through add() without a program, so reading a marker does not need a path.
    SoXOptions o;
    o.add(c.line);
    EXPECT_EQ(o.name(), c.name);
    EXPECT_EQ(o.cmd(), c.cmd);
    EXPECT_EQ(o.source(), c.in);
    EXPECT_EQ(o.destination(), c.out);
    EXPECT_EQ(o.marker().appname, "Ondix");
  }
}

TEST(SoXOptions, UnreadableMarkersFailEveryReader) {
  // No marker at all is a LookupError, whereas one that is there but malformed is a ValueError, so
  // a caller can tell another SoX process from a damaged line.
  SoXOptions none(Words{"-q", "-d", "x.wav"});
  EXPECT_THROW(none.name(), corekit::LookupError);
  EXPECT_THROW(none.effects(), corekit::LookupError);
  EXPECT_THROW(none.source(), corekit::LookupError);
  // The indexes must be plain digits that fit: a sign, a blank or a number too large is refused,
  // as are too few fields. Even name(), which needs no index, fails, because the marker is read as
  // a whole.
  for (const char* bad : {"--comment=Ondix|n|1", "--comment=Ondix", "--comment=Ondix|n|a|3|",
                          "--comment=Ondix|n|1|-3|", "--comment=Ondix|n| 1|3|",
                          "--comment=Ondix|n|99999999999999999999|3|"}) {
    SoXOptions o(Words{"-q", "-d", bad, "x.wav"});
    EXPECT_THROW(o.name(), corekit::ValueError) << bad;
    EXPECT_THROW(o.cmd(), corekit::ValueError) << bad;
    EXPECT_THROW(o.destination(), corekit::ValueError) << bad;
    EXPECT_THROW(o.effects(), corekit::ValueError) << bad;
  }
  // The marker is well formed but 9 is past the four elements. That is found when the element is
  // fetched, so the source can still be read, and effects() fails because it needs both endpoints.
  SoXOptions beyond(Words{"-q", "-d", "--comment=Ondix|n|1|9|", "x.wav"});
  EXPECT_EQ(beyond.source(), "-d");
  EXPECT_THROW(beyond.destination(), corekit::LookupError);
  EXPECT_THROW(beyond.effects(), corekit::LookupError);
}

TEST(SoXOptions, EffectsRebuiltFromFourFieldMarkers) {
  // A four-field marker has no typed command, so effects() takes -q, the endpoint groups and the
  // marker out of the list and joins what is left. When words stand between source and marker, as
  // "-c 2" does in the fourth case, waveIn and waveOut are written back to keep their places; when
  // the marker follows the source directly they are not needed. The result has no leading blank,
  // unlike a command kept in the marker.
  struct Case {
    Words line;
    const char* effects;
  } cases[] = {
      {{"-q", "-t", T, "In", "--comment=Ondix|n|3|7", "-t", T, "Out"}, ""},
      {{"-q", "-t", T, "In", "--comment=Ondix|n|3|7", "-t", T, "Out", "vol", "2"}, "vol 2"},
      {{"-q", "-c", "2", "-t", T, "In", "--comment=Ondix|n|5|9", "-t", T, "Out", "vol", "2"},
       "-c 2 vol 2"},
      {{"-q", "-x", "-t", T, "In", "-c", "2", "--comment=Ondix|n|4|10", "-t", T, "Out", "vol", "2"},
       "-x waveIn -c 2 waveOut vol 2"},
      {{"-q", "-d", "-c", "2", "--comment=Ondix|n|1|5", "x.wav"}, "waveIn -c 2 waveOut"},
      {{"-q", "-d", "--comment=Ondix|n|1|3", "x.wav", "Mic  In"}, "Mic  In"},
      // Names with dots right after "-t" and the device type are devices.
      {{"-q", "-t", T, "cable1.monitor", "--comment=Ondix||3|7|", "-t", T, "sink.2", "vol", "2"},
       "vol 2"},
  };
  for (const auto& c : cases) {
    SoXOptions o(c.line);
    EXPECT_EQ(o.effects(), c.effects) << c.effects;
  }
}

TEST(SoXOptions, EffectsCheckTheDeviceGroups) {
  // These four-field markers make effects() check the list itself: a device name must have "-t"
  // two places before it and the device type right before it. In the first case index 5 is "x",
  // and two places back stands "In" instead of "-t". In the last case neither endpoint has its
  // group and waveOut is the one reported, so the destination is checked first.
  struct Case {
    Words line;
    const char* failure;
  } cases[] = {
      {{"-q", "-t", T, "In", "--comment=Ondix|n|3|5", "x", "Out"}, "-t for waveOut not found"},
      {{"-q", "-t", T, "In", "--comment=Ondix|n|3|7", "-t", "alsa", "Out"},
       "Audio driver for waveOut not found"},
      {{"-q", "x", "y", "In", "--comment=Ondix|n|3|7", "-t", T, "Out"}, "-t for waveIn not found"},
      {{"-q", "-t", "x", "In", "--comment=Ondix|n|3|7", "-t", T, "Out"},
       "Audio driver for waveIn not found"},
      {{"In", "--comment=Ondix|n|0|2", "Out"}, "-t for waveOut not found"},
  };
  for (const auto& c : cases) {
    try {
      (void)SoXOptions(c.line).effects();
      ADD_FAILURE() << "no failure: " << c.failure;
    } catch (const corekit::ValueError& e) {
      EXPECT_STREQ(e.what(), c.failure);
    }
  }
}

TEST(SoXOptions, EndpointKindsReadBack) {
  SoXOptions o(Words{"-q", "-t", T, "cable1.monitor", "--comment=Ondix||3|5|", "out.wav"});
  // The "-t" and device type in front decide here; by its name alone, "cable1.monitor" would count
  // as a file because of the dot.
  EXPECT_EQ(o.sourceKind(), EndpointKind::Device);
  EXPECT_EQ(o.destinationKind(), EndpointKind::NonDevice);
  SoXOptions bare(Words{"-q", "Speakers", "--comment=Ondix||1|3|", "take.wav"});
  // With no "-t" group in front, the form of the name decides, and "Speakers" has nothing that
  // marks a file.
  EXPECT_EQ(bare.sourceKind(), EndpointKind::Device);
}

TEST(SoXOptions, NonDeviceEndpoints) {
  // Apart from pipes, "-d", "-n" and http or ftp addresses, a name counts as a file when its last
  // path part has a dot after something other than leading dots. So "take." and "..x.y" are files,
  // ".wav" and ".." are not, and the dot in the folder "rec.d" does not count. A device name with
  // a dot is taken for a file, so its caller has to give the kind.
  struct Case {
    const char* spec;
    bool nonDevice;
  } cases[] = {
      {"|sox a.wav -p", true},
      {"-d", true},
      {"-n", true},
      {"take.wav", true},
      {"C:\\rec\\take.wav", true},
      {"/tmp/take.wav", true},
      {"take.", true},
      {"a..b", true},
      {"..x.y", true},
      {".wav", false},
      {"..", false},
      {"C:\\rec.d\\take", false},
      {"/tmp/x.d/take", false},
      {"http://host/stream", true},
      {"FTP:host/x", true},
      {"ftp:x", true},
      {"ftp", false},
      {"Line 1 (Virtual Audio Cable)", false},
      {"Speakers (Example Card)", false},
      {"cable1.monitor", true},
      {"-x", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SoXOptions::isNonDeviceEndpoint(c.spec), c.nonDevice) << c.spec;
  // endpoint() sets the kind by the same test, for callers that have just the text.
  EXPECT_EQ(SoXOptions::endpoint("x.wav").kind, EndpointKind::NonDevice);
  EXPECT_EQ(SoXOptions::endpoint("Speakers").kind, EndpointKind::Device);
}
