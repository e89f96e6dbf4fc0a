// The watch loop against a scripted world: relaunching, waiting for devices, backing off,
// Frozen repeaters, stopped lines and changes of the file.
#include "watch/watchloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "failures/failures.h"
#include "watch/backoff.h"
#include "watch/lineendpoints.h"

namespace {

using namespace ondix::watch;
using namespace std::chrono_literals;
using ondix::RepeaterHandle;

// Handles in this world share the kind "process", so the id alone decides whether two of them
// match.
RepeaterHandle processHandle(std::uint64_t id) { return {"process", id}; }

// failed() counts a failure and returns the pause to keep after it. Doubling 32 would give 64,
// which the ceiling cuts to 60, and further failures stay there while failures() goes on counting.
// After reset() pause() is 0, and the next failure starts at 1 again.
TEST(Backoff, DoublesUpToTheCeilingAndStartsOverAfterReset) {
  Backoff b(Seconds(1), Seconds(60));
  const long expected[] = {1, 2, 4, 8, 16, 32, 60, 60};
  for (long pause : expected) EXPECT_EQ(b.failed().count(), pause);
  EXPECT_EQ(b.failures(), 8);
  b.reset();
  EXPECT_EQ(b.pause().count(), 0);
  EXPECT_EQ(b.failed().count(), 1);
}

// Readings once a second (at the offsets given), each over its bound or not, and what the
// rule answers after the last: how long the repeater has stayed over, or nothing yet.
TEST(OverBound, RelaunchesOnlyAfterEveryReadingStayedOverForTheHold) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, DelayReading>> readings;  // seconds from the start, reading
    // Empty when the last reading must not call for a relaunch, even if earlier ones were over the
    // bound.
    std::optional<int> lastedSeconds;
  };
  // The fields are the delay in ms, its bound in ms and the part of the delay due to clock drift,
  // which is left empty here. The delay that equals its bound is there to pin the comparison as
  // strictly greater.
  const DelayReading over{900.0, 500, std::nullopt}, within{480.0, 500, std::nullopt},
      atBound{500.0, 500, std::nullopt};
  // A reading can lack either half: no delay could be measured, or no bound applies. Neither may
  // count as over.
  const DelayReading noDelay{std::nullopt, 500, std::nullopt},
      noBound{900.0, std::nullopt, std::nullopt};
  // Both ends are included, so every(0, 10, r) gives 11 readings that span 10 s, while every(0, 9,
  // r) spans only 9 s.
  auto every = [](int from, int to, DelayReading r) {
    std::vector<std::pair<int, DelayReading>> out;
    for (int t = from; t <= to; ++t) out.push_back({t, r});
    return out;
  };
  auto joined = [](std::vector<std::pair<int, DelayReading>> a,
                   const std::vector<std::pair<int, DelayReading>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Two conditions must hold together: the unbroken stretch of late readings spans at least 10 s,
  // and it has at least three of them. After the good reading at 7 s the stretch starts at 8 s, so
  // 17 s makes 9 s and is too short, while 18 s makes 10 s. Readings at 0 and 30 s span enough
  // time but are only two.
  const Case cases[] = {
      {"over in every reading for 10 s", every(0, 10, over), 10},
      {"over for 9 s only", every(0, 9, over), std::nullopt},
      {"one late reading", {{0, over}}, std::nullopt},
      {"one reading within the bound starts it again",
       joined(joined(every(0, 6, over), {{7, within}}), every(8, 17, over)), std::nullopt},
      {"...and 10 s after it, it counts",
       joined(joined(every(0, 6, over), {{7, within}}), every(8, 18, over)), 10},
      {"a delay at the bound is within it", every(0, 20, atBound), std::nullopt},
      {"a reading without a delay ends the stretch",
       joined(joined(every(0, 5, over), {{6, noDelay}}), every(7, 12, over)), std::nullopt},
      {"no bound, no relaunch", every(0, 30, noBound), std::nullopt},
      {"two readings 30 s apart are too few", {{0, over}, {30, over}}, std::nullopt},
      {"three readings over 12 s are enough", {{0, over}, {6, over}, {12, over}}, 12},
  };
  for (const auto& c : cases) {
    // A new rule for each case, since it remembers when the current stretch began and would carry
    // that into the next case.
    OverBound rule(Seconds(10), 3);
    // Overwritten by each reading, so the answer compared below is the one after the last reading.
    std::optional<OverBound::Clock::duration> answer;
    for (const auto& [at, reading] : c.readings)
      answer = rule.read(OverBound::Clock::time_point{} + Seconds(at), reading);
    // ASSERT rather than EXPECT: the next check reads both optionals, which is valid only if they
    // agree on having a value.
    ASSERT_EQ(answer.has_value(), c.lastedSeconds.has_value()) << c.what;
    if (answer)
      EXPECT_EQ(std::chrono::duration_cast<Seconds>(*answer).count(), *c.lastedSeconds) << c.what;
  }
}

TEST(LineEndpoints, TypeSourceDestinationAndName) {
  struct Case {
    std::string line, type, source, destination, name;
  };
  // The rows cover what may stand around the two devices: a leading "!" or blanks, tabs, quotes
  // around a name with spaces, and options after the devices, which belong to neither. The name is
  // the rest of the word after its first colon, so ":radio:MME" gives "radio:MME".
  const Case cases[] = {
      {"SoX cable1.monitor sink2 :desk", "SoX", "cable1.monitor", "sink2", "desk"},
      {"!MME \"Line 1 (Virtual Audio Cable)\" mapper /Buffer:200", "MME",
       "Line 1 (Virtual Audio Cable)", "mapper", ""},
      {"  SoX\t-d  take.wav   vol 0.5 :rec  ", "SoX", "-d", "take.wav", "rec"},
      {"KS l1 l2 :radio:MME", "KS", "l1", "l2", "radio:MME"},
  };
  for (const auto& c : cases) {
    auto e = lineEndpoints(c.line);
    ASSERT_TRUE(e) << c.line;
    EXPECT_EQ(e->type, c.type) << c.line;
    EXPECT_EQ(e->source, c.source) << c.line;
    EXPECT_EQ(e->destination, c.destination) << c.line;
    EXPECT_EQ(lineName(c.line), c.name) << c.line;
  }
  // A line with a single device, or with a quote left open, yields no endpoints at all rather than
  // half of them.
  EXPECT_FALSE(lineEndpoints("SoX onlyone"));
  EXPECT_FALSE(lineEndpoints("SoX \"unclosed quote x"));
  // A colon inside a word does not start a name; the word has to begin with it.
  EXPECT_EQ(lineName("SoX a b vol:2"), "");
  EXPECT_EQ(withoutStop("  ! SoX a b"), "SoX a b");
  // The compact form is what lines are compared by: spacing, needless quotes and the place of the
  // name, in front as "x:" or behind as ":x", make no difference.
  EXPECT_EQ(compactLine("SoX  a\tb :x"), compactLine("x: SoX a 'b'"));
}

// A world of repeaters kept in a map by their compact launch text; time is advanced by
// the test.
class FakeWorld : public WatchWorld {
 public:
  // The line is held without its "!", as launch strips it; whether the repeater is stopped shows
  // in the status. The status has to be a word that statusOfWord knows, because find dereferences
  // its result.
  struct Rep {
    std::string line;
    std::string status;
    std::uint64_t id;
  };
  // What the next fileLines() returns; a test edits the file by assigning to it between passes.
  std::vector<std::string> file;
  std::string fileFailure;
  std::vector<Rep> reps;
  std::set<std::string> absent;                      // device names that do not exist
  // Makes lostDevices answer with nothing while absentDevices still tells the truth, so a test can
  // separate "not known to be gone" from "gone".
  bool listingFails = false;                         // the devices cannot be listed just now
  std::map<std::string, std::string> launchFailure;  // compact line -> reason
  // Such a launch succeeds and the repeater goes at the next refresh, which is how an early end
  // differs from a launch that throws.
  std::set<std::string> diesAtOnce;                  // compact lines whose repeater ends at once
  // Repeaters (by id) that lack a stream on the server, with the reason; a launch adds its
  // repeater when `launchesLack` is set.
  std::map<std::uint64_t, std::string> streamless;
  // Keyed by id like the delays, so a relaunched repeater starts with a clean record unless these
  // launch settings give the new id the same trouble.
  std::string launchesLack;
  // The delay and bound of repeaters (by id); a launch gives its repeater `launchesDelay`.
  std::map<std::uint64_t, DelayReading> delays;
  std::optional<DelayReading> launchesDelay;
  std::string setRunningFailure;
  std::vector<std::string> events;
  std::vector<std::string> launches, closes;
  // Moves only when a test adds to it, so pauses and limits of many seconds are checked without
  // real waiting.
  Clock::time_point clock{};
  // Starts well above the ids that tests give to repeaters they add by hand (1, 2, 7), so a
  // launched one cannot be mistaken for those.
  std::uint64_t nextId = 100;

  std::string interruptedIn;  // the member that meets Ctrl+C: "launch", "close", ...
  // Throws the type that stands for Ctrl+C, not a std::runtime_error as the scripted failures do,
  // so a test can tell whether the loop keeps the two apart.
  void interruptIn(const std::string& member) const {
    if (member == interruptedIn) throw failures::KeyboardInterrupt();
  }

  std::vector<std::string> fileLines() override {
    interruptIn("fileLines");
    if (!fileFailure.empty()) throw std::runtime_error(fileFailure);
    return file;
  }
  // Repeaters marked to die are dropped here and not in launch, so one launched in a pass is found
  // gone by a later one.
  void refresh() override {
    std::erase_if(reps, [&](const Rep& r) { return diesAtOnce.count(compactLine(r.line)); });
  }
  // Goes through the texts first and the handles second: a repeater that reads as the line wins
  // over one that merely has the remembered handle, wherever they stand in the list. The handle
  // serves when the launch text has changed since.
  std::optional<Seen> find(const std::string& line, std::optional<RepeaterHandle> h) override {
    for (const auto& r : reps)
      if (compactLine(r.line) == compactLine(line))
        return Seen{*ondix::statusOfWord(r.status), processHandle(r.id)};
    for (const auto& r : reps)
      if (h && processHandle(r.id) == *h)
        return Seen{*ondix::statusOfWord(r.status), processHandle(r.id)};
    return std::nullopt;
  }
  // Lists the source before the destination, which fixes the order of names in events. A line
  // whose endpoints cannot be read has no absent devices.
  std::vector<std::string> absentDevices(const std::string& line) override {
    std::vector<std::string> out;
    auto e = lineEndpoints(line);
    if (e && absent.count(e->source)) out.push_back(e->source);
    if (e && absent.count(e->destination)) out.push_back(e->destination);
    return out;
  }
  // An empty answer means that no loss is known, so a failed listing must not look like vanished
  // devices.
  std::vector<std::string> lostDevices(const std::string& line) override {
    return listingFails ? std::vector<std::string>{} : absentDevices(line);
  }
  // No repeater and a repeater with its streams both give no reason; only an id entered in the map
  // gives one.
  std::optional<std::string> lostStreams(const std::string& line) override {
    Rep* r = repOf(line, std::nullopt);
    auto s = r ? streamless.find(r->id) : streamless.end();
    if (s == streamless.end()) return std::nullopt;
    return s->second;
  }
  // Without an entry the reading is a default one, so repeaters that a test does not mention play
  // no part in the delay rule.
  DelayReading delayOf(const std::string& line) override {
    Rep* r = repOf(line, std::nullopt);
    auto d = r ? delays.find(r->id) : delays.end();
    return d == delays.end() ? DelayReading{} : d->second;
  }
  std::optional<RepeaterHandle> launch(const std::string& line) override {
    // Noted before anything can throw, so launches counts attempts, including those that fail or
    // are interrupted.
    launches.push_back(line);
    // Filed under the id this launch will get. If the launch then fails, the id is not used up and
    // the next attempt writes the same entry again.
    if (launchesDelay) delays[nextId] = *launchesDelay;
    interruptIn("launch");
    // Looked up without the "!", so a reason set for a line applies to its stopped form as well.
    auto f = launchFailure.find(compactLine(withoutStop(line)));
    if (f != launchFailure.end()) throw std::runtime_error(f->second);
    reps.push_back({withoutStop(line), isStopLine(line) ? "Stopped" : "Running", nextId});
    if (!launchesLack.empty()) streamless[nextId] = launchesLack;
    // The id goes up only now, after the delay, the repeater and its missing streams were all
    // entered under the same number.
    return processHandle(nextId++);
  }
  // Takes the first repeater that matches by text or by handle, without the preference for text
  // that find has. The pointer is valid only until reps changes.
  Rep* repOf(const std::string& line, std::optional<RepeaterHandle> h) {
    for (auto& r : reps)
      if (compactLine(r.line) == compactLine(line) || (h && processHandle(r.id) == *h)) return &r;
    return nullptr;
  }
  void close(const std::string& line, std::optional<RepeaterHandle> h) override {
    // Noted before the lookup, so even a close that finds no repeater shows up in the list.
    closes.push_back(line);
    interruptIn("close");
    Rep* r = repOf(line, h);
    if (!r) throw std::runtime_error("No repeaters matched '" + line + "'");
    // Compares addresses, so exactly the repeater found goes, even if another has the same text.
    std::erase_if(reps, [&](const Rep& x) { return &x == r; });
  }
  // Closes at once, so a close asked for this way appears in closes and meets the same
  // interruption as a direct one. It is counted only if close did not throw.
  void requestClose(const std::string& line, std::optional<RepeaterHandle> h) override {
    close(line, h);
    ++closesAsked;
  }
  // Moves the closes asked for so far to the finished ones; a second call with none asked in
  // between adds nothing.
  void finishCloses() override {
    closesFinished += closesAsked;
    closesAsked = 0;
  }
  int closesAsked = 0, closesFinished = 0;
  // A scripted failure is thrown before the status changes, so the repeater stays as it was and
  // the next pass meets the same mismatch. The line or handle must belong to a repeater in reps.
  void setRunning(const std::string& line, std::optional<RepeaterHandle> h, bool running) override {
    interruptIn("setRunning");
    if (!setRunningFailure.empty()) throw std::runtime_error(setRunningFailure);
    repOf(line, h)->status = running ? "Running" : "Stopped";
  }
  void report(const std::string& event) override { events.push_back(event); }
  Clock::time_point now() override { return clock; }
  // Answers Stop without waiting; the tests drive the loop through pass() and move the clock
  // themselves.
  Wake wait(Clock::duration) override { return Wake::Stop; }

  // Removes the repeater without an entry in closes, so its own end stays distinct from a close by
  // the loop.
  void kill(const std::string& line) {
    std::erase_if(reps, [&](const Rep& r) { return compactLine(r.line) == compactLine(line); });
  }
  Rep* rep(const std::string& line) { return repOf(line, std::nullopt); }
  // Hands over the events and leaves the list empty, so each check sees only what was reported
  // since the last one.
  std::vector<std::string> takeEvents() { return std::exchange(events, {}); }
};

// Whether one of the events begins with `start`.
bool anyEventStartsWith(const std::vector<std::string>& events, const std::string& start) {
  return std::any_of(events.begin(), events.end(),
                     [&](const std::string& e) { return e.starts_with(start); });
}

// The two lines share no device, so taking sink2 away concerns desk alone and hall can serve as
// the line that must stay untouched.
const std::string kDesk = "SoX cable1.monitor sink2 :desk";
const std::string kHall = "SoX mic hallsink :hall";

class WatchLoopTest : public ::testing::Test {
 protected:
  // Must come before loop, which is constructed from it; members are initialised in the order of
  // their declaration.
  FakeWorld world;
  WatchLoop loop{world};
  // Passes once a second for `seconds` seconds, starting now.
  void passes(int seconds) {
    // The clock moves after each pass, so passes(3) from 0 s runs at 0, 1 and 2 s and leaves the
    // clock at 3 s. The exact seconds in the tests below build on this.
    for (int i = 0; i < seconds; ++i) {
      loop.pass();
      world.clock += 1s;
    }
  }
};

// Of the three repeaters concerned, desk is missing and gets launched once, hall runs already, and
// other is in no line of the file and must survive.
TEST_F(WatchLoopTest, LaunchesMissingLinesAndLeavesOthersAlone) {
  world.file = {kDesk, kHall};
  world.reps.push_back({kHall, "Running", 1});
  world.reps.push_back({"SoX a b :other", "Running", 2});
  passes(3);
  EXPECT_EQ(world.launches, std::vector<std::string>{kDesk});
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"launched desk"});
  EXPECT_TRUE(world.rep("SoX a b :other"));
  EXPECT_TRUE(world.closes.empty());
}

TEST_F(WatchLoopTest, RelaunchesWhatIsGone) {
  world.file = {kDesk};
  passes(1);
  world.takeEvents();
  world.kill(kDesk);
  world.clock += 20s;  // lived long enough: its end is no failed launch
  passes(1);
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"relaunched desk (it had ended)"});
  EXPECT_TRUE(world.rep(kDesk));
}

TEST_F(WatchLoopTest, WaitsForAnAbsentDeviceAndRelaunchesWhenItReturns) {
  world.file = {kDesk};
  passes(1);
  world.clock += 20s;
  world.takeEvents();
  world.kill(kDesk);
  world.absent = {"sink2"};
  // Half a minute of passes gives one waiting line and no launch attempt: an absent device is
  // waited for, not tried and backed off.
  passes(30);
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"waiting for device sink2 (desk)"});
  EXPECT_EQ(world.launches.size(), 1u);
  world.absent.clear();
  passes(1);
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"relaunched desk (device back: sink2)"});
  EXPECT_TRUE(world.rep(kDesk));
}

TEST_F(WatchLoopTest, ARepeaterThatRunsOnWithoutItsDeviceIsClosedAndWaitedFor) {
  world.file = {kDesk};
  passes(1);
  world.clock += 20s;
  world.takeEvents();
  // The sound server moved its stream elsewhere: it still runs.
  world.absent = {"sink2"};
  // The device is gone, yet the loop cannot know it, so the running repeater has to stay.
  world.listingFails = true;
  passes(3);
  EXPECT_TRUE(world.takeEvents().empty()) << "closed on a failed listing";
  world.listingFails = false;
  passes(3);
  EXPECT_EQ(world.takeEvents(), (std::vector<std::string>{"closed desk (device gone: sink2)",
                                                          "waiting for device sink2 (desk)"}));
  EXPECT_FALSE(world.rep(kDesk));
  world.absent.clear();
  passes(1);
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"relaunched desk (device back: sink2)"});
}

TEST_F(WatchLoopTest, ARepeaterThatLostItsStreamsIsClosedAndRelaunchedAtOnce) {
  // The sound server went away and came back; the repeater runs on without its streams.
  const std::string why = "the sound server has no playback stream of it";
  world.file = {kDesk, kHall};
  passes(1);
  world.clock += 20s;
  // This pass sees both repeaters with their streams. One that had its streams and lost them is
  // relaunched at once, while one never seen with them is given time to connect.
  passes(1);
  world.takeEvents();
  std::uint64_t old = world.rep(kDesk)->id;
  world.streamless[old] = why;
  passes(1);
  EXPECT_EQ(world.closes, std::vector<std::string>{kDesk});
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"relaunched desk (" + why + ")"});
  ASSERT_TRUE(world.rep(kDesk));
  // The reason is filed under the old id, so a new id shows a real relaunch and also frees the new
  // repeater of it.
  EXPECT_NE(world.rep(kDesk)->id, old);
  // It gets its streams and loses them again soon after (the server restarts once more):
  // relaunched at once again, not backed off as a failed launch.
  passes(2);
  world.streamless[world.rep(kDesk)->id] = why;
  passes(1);
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"relaunched desk (" + why + ")"});
  passes(30);
  EXPECT_TRUE(world.takeEvents().empty());
  // Desk and hall at the start, then desk twice more; the 30 quiet passes added none.
  EXPECT_EQ(world.launches.size(), 4u);

  // Lost again while its device is gone: closed, then waited for.
  world.clock += 20s;
  world.streamless[world.rep(kDesk)->id] = why;
  world.absent = {"sink2"};
  world.listingFails = true;  // so that lostDevices gives none: only the streams tell
  passes(1);
  // The relaunch for lost streams turns into waiting, as absentDevices still names sink2. The
  // close shows only in the missing repeater, not in an event of its own.
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"waiting for device sink2 (desk)"});
  EXPECT_FALSE(world.rep(kDesk));
  world.absent.clear();
  passes(1);
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"relaunched desk (device back: sink2)"});
}

TEST_F(WatchLoopTest, ARepeaterNeverSeenWithItsStreamsIsGivenTimeToConnect) {
  struct Case {
    int streamlessSeconds;
    bool closed;
  };
  // With 4, the passes at 0 to 3 s see no streams and the one at 4 s does, so the repeater stays.
  // With 6, they are still missing at 6 s, and it has been closed and launched anew by then.
  for (Case c : {Case{4, false}, Case{6, true}}) {
    SCOPED_TRACE(c.streamlessSeconds);
    FakeWorld w;
    WatchLoop l(w);
    w.file = {kDesk};
    w.reps.push_back({kDesk, "Running", 7});  // found loaded, not yet connected
    w.streamless[7] = "the sound server has no capture stream of it";
    for (int i = 0; i < c.streamlessSeconds; ++i) {
      l.pass();
      w.clock += 1s;
    }
    if (!c.closed) w.streamless.clear();
    l.pass();
    EXPECT_EQ(w.closes.size(), c.closed ? 1u : 0u);
    EXPECT_EQ(w.launches.size(), c.closed ? 1u : 0u);
  }
}

TEST_F(WatchLoopTest, ARelaunchThatNeverGetsItsStreamsIsBackedOff) {
  world.file = {kDesk};
  world.launchesLack = "the sound server has no playback stream of it";
  passes(120);
  // Each launch gets the time to connect, then the pauses grow: far fewer than 120 / 6.
  EXPECT_LE(world.launches.size(), 8u);
  // The loop must not give up either: with growing pauses there is still room for at least four
  // launches in two minutes.
  EXPECT_GE(world.launches.size(), 4u);
  EXPECT_TRUE(anyEventStartsWith(world.events,
                                 "backing off desk: closed, the sound server has no playback"))
      << ::testing::PrintToString(world.events);
}

TEST_F(WatchLoopTest, BacksOffAFailingLaunchDoublingThePause) {
  world.file = {kHall};
  world.launchFailure[compactLine(kHall)] = "no device matches hallsink";
  // The next try after the one at 15 s is due at 31 s, outside these 20 passes.
  passes(20);
  // Tries at 0, 1, 3, 7 and 15 s rather than every second.
  EXPECT_EQ(world.launches.size(), 5u);
  auto events = world.takeEvents();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], "backing off hall: no device matches hallsink, next try in 1 s");
  EXPECT_EQ(events[3], "backing off hall: no device matches hallsink, next try in 8 s");
  // These passes run from 20 to 619 s. Tries fall at 31 and 63 s and then every 60 s up to 603 s,
  // eleven in all, well under the sixteen allowed.
  passes(600);
  // The pause stays at a minute.
  auto later = world.takeEvents();
  EXPECT_EQ(later.back(), "backing off hall: no device matches hallsink, next try in 60 s");
  EXPECT_LE(later.size(), 16u);
}

TEST_F(WatchLoopTest, ADeviceThatReturnsEndsTheBackoff) {
  world.file = {kHall};
  world.launchFailure[compactLine(kHall)] = "busy";
  passes(40);  // pause now 32 s
  // Six tries so far, at 0, 1, 3, 7, 15 and 31 s, and the next not due before 63 s. The device is
  // missed at 40 s and back at 41 s, so a launch then proves that its return cut the pause short.
  size_t tried = world.launches.size();
  world.absent = {"hallsink"};
  passes(1);
  world.absent.clear();
  world.launchFailure.clear();
  passes(1);
  EXPECT_EQ(world.launches.size(), tried + 1);
  EXPECT_EQ(world.events.back(), "relaunched hall (device back: hallsink)");
}

TEST_F(WatchLoopTest, ARepeaterThatEndsRightAfterItsLaunchCountsAsAFailure) {
  world.file = {kDesk};
  world.diesAtOnce = {compactLine(kDesk)};
  // If each pause runs from the pass that finds the repeater gone, the launches fall at 0, 2, 5,
  // 10 and 19 s; the bounds below leave one launch of leeway either way.
  passes(20);
  EXPECT_LE(world.launches.size(), 6u);
  EXPECT_GE(world.launches.size(), 4u);
  EXPECT_TRUE(anyEventStartsWith(
      world.events, "backing off desk: it ended 1 s after its launch, next try in 1 s"))
      << ::testing::PrintToString(world.events);
}

TEST_F(WatchLoopTest, AFrozenRepeaterIsClosedAndRelaunchedAfterTheLimit) {
  struct Case {
    int frozenSeconds;
    bool relaunched;
  };
  // Frozen is first seen at 21 s. With 3 the repeater recovers after the pass at 23 s, short of
  // the limit; with 7 the pass at 26 s finds it Frozen for 5 s. The fresh launch reads Running, so
  // one close is all there is.
  for (Case c : {Case{3, false}, Case{7, true}}) {
    FakeWorld w;
    WatchLoop l(w);
    w.file = {kDesk};
    l.pass();
    w.clock += 20s;  // it works for a while, then hangs
    l.pass();
    w.events.clear();
    w.rep(kDesk)->status = "Frozen";
    for (int i = 0; i < c.frozenSeconds; ++i) {
      w.clock += 1s;
      l.pass();
    }
    if (!c.relaunched) w.rep(kDesk)->status = "Running";
    w.clock += 1s;
    l.pass();
    if (c.relaunched) {
      EXPECT_EQ(w.closes, std::vector<std::string>{kDesk});
      EXPECT_EQ(w.events, std::vector<std::string>{"relaunched desk (Frozen for 5 s)"});
      EXPECT_EQ(w.rep(kDesk)->status, "Running");
    } else {
      EXPECT_TRUE(w.closes.empty());
      EXPECT_TRUE(w.events.empty());
    }
  }
}

TEST_F(WatchLoopTest, ARepeaterFrozenAgainAfterItsRelaunchIsBackedOff) {
  world.file = {kDesk};
  std::vector<std::string> frozenLaunches;
  for (int second = 0; second < 60; ++second) {
    loop.pass();
    world.clock += 1s;
    // Set after every pass, so the loop sees no launched repeater in a Running state. That sets
    // this apart from one that worked for a while before it hung, which is simply relaunched.
    if (auto* r = world.rep(kDesk)) r->status = "Frozen";  // every launch hangs
  }
  // Closed and launched again after 5 s, then the pauses grow: far fewer than 60 / 6.
  EXPECT_LE(world.launches.size(), 6u);
  EXPECT_GE(world.closes.size(), 3u);
  EXPECT_TRUE(
      anyEventStartsWith(world.events, "backing off desk: closed, Frozen for 5 s since its launch"))
      << ::testing::PrintToString(world.events);
}

TEST_F(WatchLoopTest, KeepsStopLinesStoppedAndOtherLinesRunning) {
  world.file = {"!" + kDesk, kHall};
  world.reps.push_back({kDesk, "Running", 1});
  world.reps.push_back({kHall, "Stopped", 2});
  passes(3);
  EXPECT_EQ(world.rep(kDesk)->status, "Stopped");
  EXPECT_EQ(world.rep(kHall)->status, "Running");
  // One event for each change over three passes: once the status fits the line there is nothing
  // more to do. The repeaters are switched in place, hence no launches.
  EXPECT_EQ(world.takeEvents(), (std::vector<std::string>{"stopped desk", "started hall"}));
  EXPECT_TRUE(world.launches.empty());
}

TEST_F(WatchLoopTest, AStopThatFailsIsReportedOnceNotRetried) {
  world.file = {"!" + kDesk};
  world.reps.push_back({kDesk, "Running", 1});
  world.setRunningFailure = "Cannot start or stop desk: SoX repeaters run until they are closed";
  // The mismatch lasts through all five passes, as the status does not change, yet only one event
  // may come of it.
  passes(5);
  EXPECT_EQ(world.takeEvents(),
            std::vector<std::string>{
                "cannot stop desk: Cannot start or stop desk: SoX repeaters run until they are "
                "closed"});
}

TEST_F(WatchLoopTest, AChangedFileIsAppliedAsADifference) {
  const std::string other = "SoX a b :other";
  world.file = {kDesk, kHall};
  world.reps.push_back({other, "Running", 1});
  passes(1);
  world.takeEvents();
  // hall leaves the file, desk gets "!", a new line comes.
  const std::string added = "SoX x y :new";
  world.file = {"!" + kDesk, added};
  passes(1);
  // Only hall is closed. The "!" turns desk into a stopped line in place, not into a line removed
  // and another added, and other was in neither version of the file.
  EXPECT_EQ(world.closes, std::vector<std::string>{kHall});
  EXPECT_FALSE(world.rep(kHall));
  EXPECT_EQ(world.rep(kDesk)->status, "Stopped");
  EXPECT_TRUE(world.rep(added));
  EXPECT_TRUE(world.rep(other));
  // The line that left the file is dealt with first, then the lines of the file in their order.
  EXPECT_EQ(world.takeEvents(), (std::vector<std::string>{"closed hall (no longer in the file)",
                                                          "stopped desk", "launched new"}));
}

TEST_F(WatchLoopTest, AnUnreadableFileIsReportedOnceAndTheLastLinesKept) {
  world.file = {kDesk};
  passes(1);
  world.takeEvents();
  world.fileFailure = "No such file or directory";
  world.kill(kDesk);
  world.clock += 20s;
  passes(3);
  // The failure lasts three passes and is told once. Desk is still relaunched, so the lines read
  // last stay in force and an unreadable file is not taken for an empty one.
  EXPECT_EQ(world.takeEvents(),
            (std::vector<std::string>{"cannot read the file: No such file or directory",
                                      "relaunched desk (it had ended)"}));
  world.fileFailure.clear();
  passes(1);
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"the file can be read again"});
}

TEST_F(WatchLoopTest, ARepeaterWhoseLaunchTextDiffersIsFoundByItsId) {
  world.file = {kDesk};
  loop.pass();
  // The launch text now reads otherwise (a device spelled in full), same repeater.
  world.rep(kDesk)->line = "SoX alsa_output.cable1.monitor sink2 :desk";
  passes(5);
  // The text no longer matches, so only the handle returned by the launch leads to the repeater;
  // without it the loop would launch a second one beside it.
  EXPECT_EQ(world.launches.size(), 1u);
}

TEST_F(WatchLoopTest, CtrlCInTheMiddleOfAStepEndsTheLoopAndFailsNoLine) {
  // Each step meets Ctrl+C in turn: a launch, the close of a Frozen repeater, a stop, the
  // reading of the file. None is taken for that step's failure.
  for (std::string member : {"launch", "close", "setRunning", "fileLines"}) {
    SCOPED_TRACE(member);
    FakeWorld w;
    WatchLoop l(w);
    w.file = {kDesk, "!" + kHall};
    // This start leads to all four steps: the Frozen desk has to be closed and then launched, and
    // the running hall has to be stopped because of its "!". Ten passes leave room for the 5 s
    // limit on Frozen.
    w.reps.push_back({kDesk, "Frozen", 1});
    w.reps.push_back({kHall, "Running", 2});
    w.interruptedIn = member;
    // The interrupt has to leave pass() itself; a step that caught it as an ordinary failure would
    // go on to later passes and report it against the line.
    EXPECT_THROW(
        {
          for (int second = 0; second < 10; ++second) {
            l.pass();
            w.clock += 1s;
          }
        },
        failures::KeyboardInterrupt);
    for (const auto& e : w.events) {
      EXPECT_EQ(e.find("backing off"), std::string::npos) << e;
      EXPECT_EQ(e.find("cannot"), std::string::npos) << e;
    }
  }
}

}  // namespace

namespace {

TEST_F(WatchLoopTest, ARepeaterThatStaysOverItsBoundIsRelaunchedWithOneLine) {
  world.file = {kDesk, kHall};
  passes(1);
  world.clock += 20s;
  passes(1);
  world.takeEvents();
  std::uint64_t desk = world.rep(kDesk)->id, hall = world.rep(kHall)->id;
  // One late reading among good ones leaves it alone.
  world.delays[desk] = {900.0, 500, std::nullopt};
  passes(1);
  world.delays[desk] = {120.0, 500, std::nullopt};
  passes(20);
  EXPECT_TRUE(world.takeEvents().empty());
  EXPECT_EQ(world.rep(kDesk)->id, desk);
  // Over in every reading: closed and relaunched once it has stayed over for 10 s.
  world.delays[desk] = {812.4, 500, std::nullopt};
  // Just inside its bound, so hall must keep its repeater while desk is replaced.
  world.delays[hall] = {499.0, 500, std::nullopt};
  // Ten passes span only 9 s from the first late reading to the last; the eleventh, below, makes
  // it 10 s.
  passes(10);
  EXPECT_TRUE(world.takeEvents().empty());
  passes(1);
  EXPECT_EQ(world.takeEvents(),
            std::vector<std::string>{
                "relaunched desk (delay 812 ms, over its bound of 500 ms for 10 s)"});
  EXPECT_NE(world.rep(kDesk)->id, desk);
  EXPECT_EQ(world.rep(kHall)->id, hall);
  EXPECT_EQ(world.closes, std::vector<std::string>{kDesk});
}

TEST_F(WatchLoopTest, ARepeaterThatKeepsComingBackOverItsBoundIsBackedOff) {
  world.file = {kDesk};
  // Given to each launch under its new id, so closing the repeater does not cure the delay.
  world.launchesDelay =
      DelayReading{2000.0, 500, std::nullopt};  // every launch of it is late at once
  const std::string late = "delay 2000 ms, over its bound of 500 ms for 10 s";
  passes(12);  // launched at 0 s, read over from 1 s to 11 s
  EXPECT_EQ(world.takeEvents(),
            (std::vector<std::string>{"launched desk", "relaunched desk (" + late + ")"}));
  // The first relaunch, at 11 s, was immediate. The second close comes at 22 s, 11 s later, and
  // from then on a pause precedes the launch.
  passes(11);  // read over from 12 s to 22 s
  EXPECT_EQ(world.takeEvents(),
            std::vector<std::string>{"backing off desk: closed, " + late +
                                     ", again 11 s after the last time, next try in 1 s"});
  EXPECT_FALSE(world.rep(kDesk));
  passes(1);
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"relaunched desk (" + late + ")"});
  // Relaunched at 23 s and read over from 24 to 34 s. The close at 34 s is 12 s after the one at
  // 22 s, which includes the pause of 1 s.
  passes(11);
  EXPECT_EQ(world.takeEvents(),
            std::vector<std::string>{"backing off desk: closed, " + late +
                                     ", again 12 s after the last time, next try in 2 s"});
  passes(1);
  EXPECT_FALSE(world.rep(kDesk)) << "the second pause is 2 s";
  passes(1);
  ASSERT_TRUE(world.rep(kDesk));
  // Once it has kept within its bound for a while, a late repeater is relaunched at once.
  world.delays[world.rep(kDesk)->id] = {100.0, 500, std::nullopt};
  world.takeEvents();
  // More than two minutes within the bound clear the record of repeats, so the next late stretch
  // is treated as a first one.
  passes(130);
  EXPECT_TRUE(world.takeEvents().empty());
  world.delays[world.rep(kDesk)->id] = {2000.0, 500, std::nullopt};
  passes(11);
  EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"relaunched desk (" + late + ")"});
}

TEST_F(WatchLoopTest, TheRelaunchLineSaysHowMuchOfTheDelayIsClockDrift) {
  world.file = {kDesk};
  passes(1);
  world.takeEvents();
  // The whole delay is held against the bound: without the drift, 1290 - 870.4 = 419.6 ms would
  // lie within 500 and nothing would happen. The drift is only told in the event, rounded to 870.
  world.delays[world.rep(kDesk)->id] = {1290.0, 500, 870.4};
  passes(11);
  EXPECT_EQ(world.takeEvents(),
            std::vector<std::string>{"relaunched desk (delay 1290 ms with 870 ms of clock "
                                     "drift, over its bound of 500 ms for 10 s)"});
}

TEST_F(WatchLoopTest, AStoppedLineIsNotRelaunchedForItsDelay) {
  world.file = {"!" + kDesk};
  world.launchesDelay = DelayReading{2000.0, 500, std::nullopt};
  passes(30);
  // The one launch is the first, which brings the repeater up Stopped; its late readings over 30 s
  // call for no other.
  EXPECT_EQ(world.launches.size(), 1u);
  EXPECT_TRUE(world.closes.empty());
}

}  // namespace
