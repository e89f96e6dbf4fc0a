/*
 * Checks how facts about sound streams become the health of a repeater. A StreamPlan tells which
 * devices are wanted and whether the owner runs, and SoundStreams tell what there is; judgeHealth
 * compares them and gives a verdict each for alive, connected, flowing and signal. healthWord then
 * reduces the result to one word and healthLines writes it out. The JudgeHealth tests feed in
 * made-up values, so no sound server is needed. The last two tests cover the ways into this path:
 * readHealth over loaded repeaters, and the plan that a SoX repeater derives from its command
 * line.
 */
#include "repeaters/repeaterhealth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "platform/process.h"
#include "sox/soxrepeater.h"

using ondix::HealthDepth;
using ondix::judgeHealth;
using ondix::OwnerRun;
using ondix::StreamPlan;
using ondix::Verdict;
using platform::SoundStream;
using platform::StreamDirection;
using platform::StreamState;

namespace {

// The helpers below set no owner on their streams, so a test's list stands for the streams already
// found to belong to this owner.
const platform::StreamOwner kOwner{platform::StreamOwner::Kind::Process, 4242};

// Carries no peak level: the level is read from playback streams. The default delays of 20 ms here
// and 30 ms in playback() add up to the 50 ms that a later test expects.
SoundStream capture(std::string device, StreamState state = StreamState::Running,
                    double delayMs = 20) {
  return {StreamDirection::Capture, std::move(device), state, delayMs, std::nullopt};
}
// The default peak of -6 dB is well above the silence threshold; nullopt stands for a level that
// was not given.
SoundStream playback(std::string device, std::optional<double> peakDb = -6.0,
                     StreamState state = StreamState::Running, double delayMs = 30) {
  return {StreamDirection::Playback, std::move(device), state, delayMs, peakDb};
}

// The peak is left as it was, so a stream can be muted and still carry a reading of -6 dB.
SoundStream muted(SoundStream s) {
  s.muting = platform::StreamMuting::Muted;
  return s;
}

// nullopt for an end means that no stream is wanted there, as for a file; that end then cannot
// count as lost.
StreamPlan plan(std::optional<std::string> in, std::optional<std::string> out,
                OwnerRun run = OwnerRun::Running) {
  return {kOwner, std::move(in), std::move(out), run};
}

// From stream facts to the four layers and the one word ls shows: each case is a way sound
// stops getting through, or does not.
TEST(JudgeHealth, LayersAndWordFromStreamFacts) {
  struct Case {
    const char* what;
    StreamPlan plan;
    std::vector<SoundStream> streams;
    // alive has no column because it is Yes in each case, even for a halted process: halting shows
    // in flowing.
    Verdict connected, flowing, signal;
    std::string word;
  };
  // Several layers can fail at once, and the word names the first in order: connected ("lost",
  // "moved"), flowing ("stalled", "suspended"), signal ("silent"), and only then "unmeasured". A
  // halted process at -120 dB is therefore "stalled", not "silent". The silence threshold lies
  // between -60.5 and -59.5 dB. Muting settles signal as No on either stream, whether the meter
  // read -6 dB or nothing at all.
  const std::vector<Case> cases = {
      {"both streams on their devices, a tone",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), playback("speakers", -6.0)},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::Yes,
       "ok"},
      {"playback moved by the server",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), playback("headset", -6.0)},
       Verdict::No,
       Verdict::Yes,
       Verdict::Yes,
       "moved"},
      {"capture moved by the server",
       plan("cable.monitor", "speakers"),
       {capture("mic"), playback("speakers")},
       Verdict::No,
       Verdict::Yes,
       Verdict::Yes,
       "moved"},
      {"no playback stream at all",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor")},
       Verdict::No,
       Verdict::Yes,
       Verdict::NotMeasured,
       "lost"},
      {"no streams: flowing cannot hold",
       plan("cable.monitor", "speakers"),
       {},
       Verdict::No,
       Verdict::No,
       Verdict::NotMeasured,
       "lost"},
      {"the process is halted",
       plan("cable.monitor", "speakers", OwnerRun::Halted),
       {capture("cable.monitor"), playback("speakers", -120.0)},
       Verdict::Yes,
       Verdict::No,
       Verdict::No,
       "stalled"},
      {"playback corked",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), playback("speakers", -6.0, StreamState::Corked)},
       Verdict::Yes,
       Verdict::No,
       Verdict::Yes,
       "stalled"},
      {"capture device suspended",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor", StreamState::Suspended), playback("speakers", -120.0)},
       Verdict::Yes,
       Verdict::No,
       Verdict::No,
       "suspended"},
      {"silence just under the threshold",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), playback("speakers", -60.5)},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::No,
       "silent"},
      {"digital silence",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), playback("speakers", platform::kQuietestDb)},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::No,
       "silent"},
      {"quiet sound just over the threshold",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), playback("speakers", -59.5)},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::Yes,
       "ok"},
      {"the default device: any device will do",
       plan("", "speakers"),
       {capture("whatever.monitor"), playback("speakers")},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::Yes,
       "ok"},
      {"a file as source: no capture stream wanted, a stray one is not taken",
       plan(std::nullopt, "speakers"),
       {capture("elsewhere"), playback("speakers")},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::Yes,
       "ok"},
      {"a file as destination: no level to read, so not ok",
       plan("cable.monitor", std::nullopt),
       {capture("cable.monitor")},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::NotMeasured,
       "unmeasured"},
      {"files at both ends: nothing the server can tell",
       plan(std::nullopt, std::nullopt),
       {},
       Verdict::NotMeasured,
       Verdict::NotMeasured,
       Verdict::NotMeasured,
       "unmeasured"},
      {"a level the server did not give: never ok",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), playback("speakers", std::nullopt)},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::NotMeasured,
       "unmeasured"},
      {"a moved stream whose level was not read: the failure wins",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), playback("headset", std::nullopt)},
       Verdict::No,
       Verdict::Yes,
       Verdict::NotMeasured,
       "moved"},
      {"a muted playback stream is silent whatever its meter read",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), muted(playback("speakers", -6.0))},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::No,
       "silent"},
      {"a muted capture stream and no sample at the meter: silent",
       plan("cable.monitor", "speakers"),
       {muted(capture("cable.monitor")), playback("speakers", std::nullopt)},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::No,
       "silent"},
      {"two playback streams, one on the wanted device",
       plan("cable.monitor", "speakers"),
       {capture("cable.monitor"), playback("headset"), playback("speakers")},
       Verdict::Yes,
       Verdict::Yes,
       Verdict::Yes,
       "ok"},
  };
  for (const Case& c : cases) {
    auto h = judgeHealth(c.plan, c.streams, HealthDepth::StreamsAndLevel);
    EXPECT_EQ(h.alive.verdict, Verdict::Yes) << c.what;
    EXPECT_EQ(h.connected.verdict, c.connected) << c.what;
    EXPECT_EQ(h.flowing.verdict, c.flowing) << c.what;
    EXPECT_EQ(h.signal.verdict, c.signal) << c.what;
    EXPECT_EQ(ondix::healthWord(h), c.word) << c.what;
    // A No and a NotMeasured both need a reason, since healthLines puts it in brackets after the
    // verdict.
    for (const auto* layer : {&h.connected, &h.flowing, &h.signal})
      if (layer->verdict != Verdict::Yes) EXPECT_FALSE(layer->reason.empty()) << c.what;
  }
}

TEST(JudgeHealth, MovedNamesTheDeviceTheServerChoseAndTheOneWanted) {
  auto h = judgeHealth(plan("cable.monitor", "speakers"),
                       {capture("cable.monitor"), playback("headset")}, HealthDepth::Streams);
  // These two fields hold the devices the streams are really on, not the wanted ones, so playedTo
  // differs from the plan here.
  EXPECT_EQ(h.playedTo, "headset");
  EXPECT_EQ(h.capturedFrom, "cable.monitor");
  // Both names are needed: the reader has to see where the sound went and where it should have
  // gone.
  EXPECT_NE(h.connected.reason.find("headset"), std::string::npos) << h.connected.reason;
  EXPECT_NE(h.connected.reason.find("speakers"), std::string::npos) << h.connected.reason;
  std::string lines = ondix::healthLines(h);
  EXPECT_NE(lines.find("Connected: no ("), std::string::npos) << lines;
  EXPECT_NE(lines.find("Plays to headset."), std::string::npos) << lines;
}

TEST(JudgeHealth, DelayAddsTheWantedStreamsAndLevelIsTheirPlaybacksPeak) {
  auto h = judgeHealth(plan("cable.monitor", "speakers"),
                       {capture("cable.monitor", StreamState::Running, 12.5),
                        playback("speakers", -20.25, StreamState::Running, 40),
                        capture("stray", StreamState::Running, 1000)},
                       HealthDepth::StreamsAndLevel);
  // An assertion that ends the test, as the next line would otherwise dereference an empty
  // optional.
  ASSERT_TRUE(h.delayMs);
  // 12.5 + 40 gives 52.5. The stray capture with its 1000 ms is left out, because the wanted
  // device already has a stream.
  EXPECT_DOUBLE_EQ(*h.delayMs, 52.5);
  ASSERT_TRUE(h.levelDb);
  EXPECT_DOUBLE_EQ(*h.levelDb, -20.25);
  std::string lines = ondix::healthLines(h);
  // Both shown numbers come from exact ties: 52.5 must appear as 53, while -20.25 must appear as
  // -20.2. A change of the rounding in either line shows up here.
  EXPECT_NE(lines.find("Delay 53 ms in the sound server; the sound its process holds between "
                       "its streams is not counted.\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("Level -20.2 dBFS."), std::string::npos) << lines;
}

// The delay is shown only where the server measured it, and says what it leaves out: a
// process holds sound between its streams that the server never sees; a module does not.
TEST(JudgeHealth, DelayIsShownOnlyWhenMeasuredAndSaysWhatItLeavesOut) {
  StreamPlan module = plan("cable.monitor", "speakers");
  // With a module as owner there is no process holding sound in between, so the sum of 20 and 30
  // ms is the whole delay and the line ends without a remark.
  module.owner = {platform::StreamOwner::Kind::Module, 7};
  auto h = judgeHealth(module, {capture("cable.monitor"), playback("speakers")},
                       HealthDepth::StreamsAndLevel);
  ASSERT_TRUE(h.delayMs);
  EXPECT_EQ(h.delayNote, "");
  EXPECT_NE(ondix::healthLines(h).find("Delay 50 ms.\n"), std::string::npos);

  const std::string notTold = "the sound server, PipeWire, tells no delay of its streams";
  // Run for both owner kinds, because the reason from the server must take the place of the usual
  // remark about the process as well.
  for (const StreamPlan& p : {module, plan("cable.monitor", "speakers")}) {
    // The delay is 0 and delayNotTold is set: the 0 means that nothing was told, and must not be
    // taken for a measured delay of zero.
    SoundStream in = capture("cable.monitor", StreamState::Running, 0);
    SoundStream out = playback("speakers", -6.0, StreamState::Running, 0);
    in.delayNotTold = out.delayNotTold = notTold;
    h = judgeHealth(p, {in, out}, HealthDepth::StreamsAndLevel);
    EXPECT_FALSE(h.delayMs);
    EXPECT_EQ(h.delayNote, notTold);
    std::string lines = ondix::healthLines(h);
    EXPECT_NE(lines.find("Delay not measured (" + notTold + ").\n"), std::string::npos) << lines;
    // Guards against a line that shows the meaningless zero next to the reason or in its place.
    EXPECT_EQ(lines.find("Delay 0"), std::string::npos) << lines;
  }
}

// A level that could not be read says what failed, and the summary is never ok; a reading
// that did not ask for it judges the layers it read.
// The delay against its bound: the word `late` comes after the layers that read no and
// before "unmeasured"; info says within or over, and what the kind adds once over.
TEST(JudgeHealth, ADelayOverItsBoundIsLate) {
  struct Case {
    std::optional<double> delay;
    std::optional<int> bound;
    bool lost;
    const char* word;
    const char* line;  // "" for no delay line
  };
  // The bound itself still counts as within: 500.0 against 500 is "ok", 620.4 is "late" and is
  // shown as 620. Without a bound even 9000 ms is not late, and without a delay there is no line
  // though a bound is set. In the last case "lost" wins the word, yet the delay line and its note
  // still appear.
  const Case cases[] = {
      {620.4, 500, false, "late", "Delay 620 ms; over its bound 500 ms.\nNot corrected.\n"},
      {500.0, 500, false, "ok", "Delay 500 ms; within its bound 500 ms.\n"},
      {80.0, 500, false, "ok", "Delay 80 ms; within its bound 500 ms.\n"},
      {9000.0, std::nullopt, false, "ok", "Delay 9000 ms.\n"},
      {std::nullopt, 500, false, "ok", ""},
      {620.0, 500, true, "lost", "Delay 620 ms; over its bound 500 ms.\nNot corrected.\n"},
  };
  for (const auto& c : cases) {
    StreamPlan module = plan("cable.monitor", "speakers");
    module.owner = {platform::StreamOwner::Kind::Module, 7};
    // Starts from a healthy result and then overwrites single fields, so only healthWord and
    // healthLines are under test here, not how the delay was found.
    auto h = judgeHealth(module, {capture("cable.monitor"), playback("speakers")},
                         HealthDepth::StreamsAndLevel);
    h.delayMs = c.delay;
    h.delayBoundMs = c.bound;
    // Set in each case but expected in the text only once the delay is over its bound; healthLines
    // adds the full stop.
    h.lateNote = "Not corrected";
    // A layer carries its verdict, its word and its reason, so replacing connected alone is enough
    // to change the word of the whole.
    if (c.lost) h.connected = {ondix::Verdict::No, "lost", "gone"};
    std::string label =
        std::to_string(c.delay.value_or(-1)) + " / " + std::to_string(c.bound.value_or(-1));
    EXPECT_EQ(ondix::healthWord(h), c.word) << label;
    std::string lines = ondix::healthLines(h);
    auto at = lines.find("Delay");
    // Cuts out the text from "Delay" up to "Level", which takes in the note after the delay line;
    // where no delay line was written the result is empty.
    EXPECT_EQ(at == std::string::npos ? "" : lines.substr(at, lines.find("Level") - at), c.line)
        << lines;
  }
}

TEST(JudgeHealth, ALevelThatCouldNotBeReadSaysWhyAndIsNeverOk) {
  SoundStream out = playback("speakers", std::nullopt);
  out.levelNotRead =
      "the level meter could not be set up: the record stream could not be "
      "made: Bad state";
  auto h = judgeHealth(plan("cable.monitor", "speakers"), {capture("cable.monitor"), out},
                       HealthDepth::StreamsAndLevel);
  EXPECT_EQ(h.signal.verdict, Verdict::NotMeasured);
  // The cause recorded on the stream is handed on unchanged, so the user sees what went wrong with
  // the meter and not just that a level is lacking.
  EXPECT_EQ(h.signal.reason, out.levelNotRead);
  EXPECT_EQ(ondix::healthWord(h), "unmeasured");

  // The same missing level at the lesser depth gives "ok" instead of "unmeasured". healthWord gets
  // nothing but h, so h itself has to carry whether the level was asked for.
  h = judgeHealth(plan("cable.monitor", "speakers"),
                  {capture("cable.monitor"), playback("speakers", std::nullopt)},
                  HealthDepth::Streams);
  EXPECT_EQ(h.signal.verdict, Verdict::NotMeasured);
  EXPECT_EQ(h.signal.reason, "the level was not read");
  EXPECT_FALSE(h.levelDb);
  // A reading that did not ask for the level (watch, top's own meter) judges the rest.
  EXPECT_EQ(ondix::healthWord(h), "ok");
  // Only the level that was not asked for is excused. A flowing layer that could not be measured
  // still keeps the word from being "ok".
  h.flowing = {Verdict::NotMeasured, "unmeasured", "why"};
  EXPECT_EQ(ondix::healthWord(h), "unmeasured");
}

// Repeaters whose kind gives no stream plan, or that are closed, are never surveyed.
TEST(ReadHealth, KindsWithoutStreamsAreAliveByStatusAndOtherwiseNotMeasured) {
  fakes::FakeRegistry reg;
  auto running = reg.addVac({.status = "Running"});
  auto stopped = reg.addVac({.status = "Stopped"});
  auto closed = reg.addVac({.status = "Closed"});
  // Takes plain pointers, so the shared pointers above must live through the call. The results
  // come back in the order of the list, which the indexes below rely on.
  auto healths =
      ondix::readHealth({running.get(), stopped.get(), closed.get()}, HealthDepth::StreamsAndLevel);
  ASSERT_EQ(healths.size(), 3u);
  // A stopped repeater counts as alive like a running one; only the closed one does not.
  for (size_t k : {0u, 1u}) {
    EXPECT_EQ(healths[k].alive.verdict, Verdict::Yes);
    EXPECT_EQ(healths[k].connected.verdict, Verdict::NotMeasured);
    EXPECT_EQ(healths[k].connected.reason, "the MME kind tells no streams");
    EXPECT_EQ(ondix::healthWord(healths[k]), "unmeasured");
  }
  EXPECT_EQ(healths[2].alive.verdict, Verdict::No);
  EXPECT_EQ(ondix::healthWord(healths[2]), "closed");
  // Asking one repeater directly must agree with the survey on whether it is alive.
  EXPECT_EQ(running->health(HealthDepth::Streams).alive.verdict, Verdict::Yes);
}

// A SoX repeater wants a stream for an endpoint SoX opens as a device ("-t <type>" before
// it), any device for "-d", and none for a file or the null file.
TEST(SoXStreamPlan, DeviceEndpointsWantStreamsOnThoseDevices) {
  ondix::SoXRepeaterKind kind;
  using ondix::EndpointKind;
  // The endpoint kind is stated by the test rather than worked out from the name, as
  // "cable.monitor" looks like a file name.
  const auto device = EndpointKind::Device, other = EndpointKind::NonDevice;
  struct Case {
    ondix::Endpoint in, out;
    std::optional<std::string> capture, playback;
  };
  // As the launch gives them: a monitor's name is a device though shaped like a file.
  for (const Case& c : std::vector<Case>{
           {{"cable.monitor", device}, {"speakers", device}, "cable.monitor", "speakers"},
           {{"-d", other}, {"speakers", device}, "", "speakers"},
           {{"take.wav", other}, {"speakers", device}, std::nullopt, "speakers"},
           {{"cable.monitor", device}, {"-n", other}, "cable.monitor", std::nullopt},
           {{"Mic In (Card)", device}, {"take.flac", other}, "Mic In (Card)", std::nullopt},
       }) {
    ondix::SoXOptions opts("");
    // The kind of each endpoint reaches the repeater only through the command line built here. The
    // plan has to recover it from those arguments, so this also checks that the writing and the
    // reading of them agree.
    opts.prepareCommandLine("/usr/bin", c.in, c.out, "");
    platform::ProcessInfo p;
    // The test's own process surely exists, so no sox has to be started to get a repeater whose
    // owner is running.
    p.pid = platform::currentProcessId();
    p.imageName = "sox";
    p.args = opts.elements();
    // elements() lacks the program itself, which is put in front so that the list has the form of
    // a real process's arguments.
    p.args.insert(p.args.begin(), "/usr/bin/sox");
    ondix::SoXRepeater r(kind, p);
    auto sp = r.streamPlan();
    // A file at one end does not take the plan away; it only leaves that end as nullopt.
    ASSERT_TRUE(sp) << c.in.spec;
    EXPECT_EQ(sp->owner, (platform::StreamOwner{platform::StreamOwner::Kind::Process,
                                                static_cast<std::uint32_t>(p.pid)}));
    EXPECT_EQ(sp->capture, c.capture) << c.in.spec;
    EXPECT_EQ(sp->playback, c.playback) << c.out.spec;
    EXPECT_EQ(sp->run, OwnerRun::Running);
  }
}

}  // namespace
