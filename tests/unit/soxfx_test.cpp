/*
 * Checks how SoXFX rewrites shortcut words in an effects text into full SoX effects. Construction
 * does the expansion and throws ValueError for numbers it cannot convert; afterwards given() keeps
 * the typed text, expanded() gives the result as one text, arguments() splits it into words, and
 * profEffects() derives the effects for taking a noise profile. The expected texts are exact, down
 * to blanks and the digits of computed numbers.
 */
#include "sox/soxfx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corekit/errors.h"

using ondix::SoXFX;
using Words = std::vector<std::string>;

namespace {
// The quoted groups hold a blank each and have to reach SoX as single arguments, which
// ArgumentsKeepFmGroupsWhole checks.
const std::string kFm =
    "gain -3 treble -12 8000 .4 gain -15 mcompand \"0.005,0.1 -47,-40,-34,-34,-17,-33\" 100 "
    "\"0.003,0.05 -47,-40,-34,-34,-17,-33\" 400 \"0.000625,0.0125 -47,-40,-34,-34,-15,-33\" "
    "1600 \"0.0001,0.025 -47,-40,-34,-34,-31,-31,-0,-30\" 6400 \"0,0.025 "
    "-38,-31,-28,-28,-0,-25\" gain 12 highpass 22 highpass 22 sinc -n 255 -b 16 -17500 gain 9";
// The synth length is the 0.2 tone plus a 0.02 fade at each end; the long digits are what that sum
// gives in double arithmetic, so a different order of adding could change them.
const std::string kDtmf1 =
    "synth 0.24000000000000002 sine 697 sine 1209 channels 1 vol .9 fade 0.02 0.2 0.02 : "
    "trim 0:0 0:0.1";
}  // namespace

TEST(SoXFX, ExpandsShortcutWords) {
  // Some cases worked through: eqs60-300 puts an equalizer at each multiple of 60 up to and
  // including 300, and eqs100-250 stops at 200 because 300 is past the end. A range whose end is
  // below its start leaves nothing, hence the two blanks in "a  b". The DTMF values after the keys
  // are milliseconds for tone, trimmed length, fade and final trim: /300/200/30/500 gives 0.3,
  // 0.2, 0.03 and 0.5 seconds, with a synth length of 0.3 + 2 * 0.03 = 0.36.
  struct Case {
    const char* given;
    std::string expanded;
  } cases[] = {
      {"h100", "highpass 100"},
      {"l3000", "lowpass 3000"},
      {"h", "h"},
      {"H100", "H100"},
      {"h1x", "h1x"},
      {"comp20", "compand .01,.01 -20,-20,0,-10"},
      {"comp20s", "compand .01,.01,.01,.01 -20,-20,0,-10"},
      {"eqs60-300",
       "equalizer 60.0 .0005h -180 equalizer 120.0 .0005h -180 equalizer 180.0 .0005h -180 "
       "equalizer 240.0 .0005h -180 equalizer 300.0 .0005h -180"},
      {"eqs100-250/.005h", "equalizer 100.0 .005h -180 equalizer 200.0 .005h -180"},
      {"eqs60", "equalizer 60.0 .0005h -180"},
      {"eqs.1-.3", "equalizer 0.1 .0005h -180 equalizer 0.2 .0005h -180"},
      {"eqs60-300/5", "eqs60-300/5"},
      {"a eqs300-60 b", "a  b"},
      {"FMR", kFm + " lowpass -1 17801"},
      {"fms", kFm},
      {"Fms", kFm},
      {"FM\u017f", kFm},  // long s folds to "s": letter case is Unicode's, not bytes'
      {"fmx", "fmx"},
      {"sil2", "silence 1 0 2% -1 0 2%"},
      {"sil03", "silence 1 0 .03% -1 0 .03%"},
      {"sil0.3", "silence 1 0 0.3% -1 0 0.3%"},
      {"nv30",
       "compand .0001,.05 6:-30.0001,-30,-inf,0,-inf 0 0 .0015 silence 1 0 .001% -1 0 .001%"},
      {"nv30@1000",
       "vol .01 equalizer 1000 400h 55 compand .0001,.05 6:-30.0001,-30,-inf,0,-inf 0 0 .0015 "
       "silence 1 0 .001% -1 0 .001% -1 .022 .001% equalizer 1000 400h -55 vol 100"},
      {"nv30@1000/200",
       "vol .01 equalizer 1000 200h 55 compand .0001,.05 6:-30.0001,-30,-inf,0,-inf 0 0 .0015 "
       "silence 1 0 .001% -1 0 .001% -1 .022 .001% equalizer 1000 200h -55 vol 100"},
      {"ov30", "compand .01,.1 -30.01,-inf,-30,-30 0 0 .012 silence -l 1 .022 .01% -1 .7 .01%"},
      {"ov30@50",
       "vol .01 equalizer 50 400h 55 compand .01,.1 -30.01,-inf,-30,-30 0 0 .012 silence -l 1 "
       ".022 .001% -1 .7 .001% equalizer 50 400h -55 vol 100"},
      {"ov30@50/80",
       "vol .01 equalizer 50 80h 55 compand .01,.1 -30.01,-inf,-30,-30 0 0 .012 silence -l 1 "
       ".022 .001% -1 .7 .001% equalizer 50 80h -55 vol 100"},
      {"dtmf1", kDtmf1 + " : trim 0 1"},
      {"DTMF12/300/200/30/500",
       "synth 0.36 sine 697 sine 1209 channels 1 vol .9 fade 0.030000 0.300000 0.030000 : "
       "trim 0:0 0:0.200000 : synth 0.36 sine 697 sine 1336 channels 1 vol .9 fade 0.030000 "
       "0.300000 0.030000 : trim 0:0 0:0.200000 : trim 0 0.500000"},
      {"dtmf1//50",
       "synth 0.24000000000000002 sine 697 sine 1209 channels 1 vol .9 fade 0.02 0.2 0.02 : "
       "trim 0:0 0:0.050000 : trim 0 1"},
      {"dtmf1/////99", kDtmf1 + " : trim 0 1"},
      {"dtmfD",
       "synth 0.24000000000000002 sine 941 sine 1633 channels 1 vol .9 fade 0.02 0.2 0.02 : "
       "trim 0:0 0:0.1 : trim 0 1"},
      {"xdtmf5y",
       "xsynth 0.24000000000000002 sine 770 sine 1336 channels 1 vol .9 fade 0.02 0.2 0.02 : "
       "trim 0:0 0:0.1 : trim 0 1y"},
      {"dtmf/300", ""},
      {"dtmf/ov30", "ov30"},  // one pass: what the empty keys leave is not expanded again
      {"vol 2 nr3:0,0:1,0.21", "vol 2 noisered - 0.21"},
      {"nr3,1", "noisered - 0.0"},
      {"nr3,1,2.5", "vol 2.5 noisered - 0.0"},
      {"nr3,1,1", "noisered - 0.0"},
      {"nr3,1,3", "vol 3.0 noisered - 0.0"},
      {"  vol\t 2 \n", "vol 2"},
      {"", ""},
      {"\"h100 l200\"", "\"h100 l200\""},  // quotes stick to the words
  };
  for (const auto& c : cases) {
    SoXFX fx(c.given);
    EXPECT_EQ(fx.expanded(), c.expanded) << c.given;
    // Expansion must leave the typed text alone, since it may be shown or stored again.
    EXPECT_EQ(fx.given(), c.given);
  }
}

TEST(SoXFX, DtmfRewritesInsideFileNames) {
  // This shortcut is found anywhere in the text, not just as a whole word, so text holding file
  // names is changed too.
  EXPECT_EQ(SoXFX("take_dtmf1_x.wav").expanded(), "take_" + kDtmf1 + " : trim 0 1_x.wav");
  // The dot after the keys is taken for a key, which no DTMF key is.
  EXPECT_THROW(SoXFX("dtmf1.wav"), corekit::ValueError);
}

TEST(SoXFX, NoiseReductionProfile) {
  // The last nr word sets the profile: its start and length become the leading trim, the effects
  // before it are kept, and noiseprof takes its place. In the final case nr1,2 stays an ordinary
  // noisered, and 4 5 comes from nr4,5. Without any nr word there is no profile.
  struct Case {
    const char* given;
    const char* profile;
  } cases[] = {
      {"vol 2", ""},
      {"vol 2 nr3:0,0:1,0.21", "trim 3:0 0:1 vol 2 noiseprof -"},
      {"nr3,1", "trim 3 1  noiseprof -"},
      {"h100 nr1,2 l300 nr4,5", "trim 4 5 highpass 100 noisered - 0.0 lowpass 300 noiseprof -"},
  };
  for (const auto& c : cases) EXPECT_EQ(SoXFX(c.given).profEffects(), c.profile) << c.given;
}

TEST(SoXFX, ArgumentsKeepFmGroupsWhole) {
  Words fm = SoXFX("fmr").arguments();
  // The fixed chain is 32 arguments with each quoted group counted as one, and "fmr" adds the
  // three of lowpass. This is an ASSERT because the indexes below need the size.
  ASSERT_EQ(fm.size(), 35u);
  EXPECT_EQ(fm[9], "0.005,0.1 -47,-40,-34,-34,-17,-33");
  EXPECT_EQ(fm[17], "0,0.025 -38,-31,-28,-28,-0,-25");
  EXPECT_EQ(Words(fm.end() - 3, fm.end()), (Words{"lowpass", "-1", "17801"}));
  // The word that expands to nothing must leave no empty argument behind.
  EXPECT_EQ(SoXFX("h100  vol 2 eqs300-60").arguments(), (Words{"highpass", "100", "vol", "2"}));
}

TEST(SoXFX, RefusesNumbersThatDoNotConvert) {
  // Besides texts that are no number, this covers ranges that cannot be listed: a step of 0 never
  // gets to its end, and 0.001 up to 100000 would make a hundred million equalizers.
  for (const char* bad : {"eqs.", "eqs..-100", "eqs50-..", "dtmf1.", "dtmf12/.", "dtmf1/a",
                          "nr3,1,x", "nr1,2,", "eqs0-100", "eqs0", "eqs0.001-100000"}) {
    EXPECT_THROW(SoXFX{bad}, corekit::ValueError) << bad;
  }
}
