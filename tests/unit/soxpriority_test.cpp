/*
 * Checks how a priority setting becomes a scheduling request, how limits cap that request, and how
 * the scheduling a process got is read back and worded. Most tests walk a table of cases. The stat
 * parser is fed made-up lines from statText(), so it needs no /proc; a single test asks the
 * system, about its own process.
 */
#include "sox/soxpriority.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "corekit/errors.h"
#include "platform/processscheduling.h"

using platform::ProcessScheduling;
using platform::Scheduling;
using Policy = platform::ProcessScheduling::Policy;

namespace {

TEST(SoXPrioritySetting, ReadsTheThreeWordsAndNamesTheSettingOtherwise) {
  struct Case {
    std::optional<std::string> setting;
    std::optional<Scheduling> asked;  // nullopt: refused
  };
  // Letter case is ignored, but nothing is trimmed or matched in part: "RealTime" passes while "
  // nice" and "nice -10" are refused.
  const Case cases[] = {
      {std::nullopt, Scheduling::Realtime},
      {"", Scheduling::Realtime},
      {"realtime", Scheduling::Realtime},
      {"RealTime", Scheduling::Realtime},
      {"nice", Scheduling::Raised},
      {"NICE", Scheduling::Raised},
      {"normal", Scheduling::Normal},
      {"Normal", Scheduling::Normal},
      {"real-time", std::nullopt},
      {"rt", std::nullopt},
      {" nice", std::nullopt},
      {"nice -10", std::nullopt},
      {"-10", std::nullopt},
      {"off", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string shown = c.setting.value_or("(missing)");
    if (c.asked) {
      EXPECT_EQ(ondix::soxScheduling(c.setting), *c.asked) << shown;
      continue;
    }
    try {
      ondix::soxScheduling(c.setting);
      ADD_FAILURE() << shown << " was taken";
    } catch (const corekit::ValueError& e) {
      // The setting can be dereferenced because the one case without a setting expects Realtime
      // and never gets here.
      EXPECT_EQ(std::string(e.what()),
                "SoXPriority in section Global must be realtime, nice or normal, not \"" +
                    *c.setting + "\"");
    }
  }
}

// A /proc/PID/stat text with these fields (counted from 1) set and every other field 0.
std::string statText(const std::string& name, int nice, int priority, int policy,
                     std::size_t fields = 52) {
  // Fields 1 to 3 are written here (process number, name, state), which is why the loop starts at
  // 4.
  std::string text = "4242 (" + name + ") S";
  for (std::size_t f = 4; f <= fields; ++f) {
    int value = f == 19 ? nice : f == 40 ? priority : f == 41 ? policy : 0;
    text += " " + std::to_string(value);
  }
  return text + "\n";
}

TEST(ProcessStat, ReadsPolicyPriorityAndNiceWhateverTheCommandNameHolds) {
  struct Case {
    std::string stat;
    std::optional<ProcessScheduling> got;
  };
  // Field 41 is the last one needed: 41 fields parse, while 40 leave out the policy and give
  // nullopt. Policy number 7 still gives a result, Unknown, whereas nice -21 (range -20 to 19) or
  // real-time priority 100 (at most 99) voids the whole line.
  const Case cases[] = {
      {statText("sox", 0, 4, 2), ProcessScheduling{Policy::RoundRobin, 4, 0}},
      {statText("sox", -10, 0, 0), ProcessScheduling{Policy::Normal, 0, -10}},
      {statText("sox", 19, 0, 3), ProcessScheduling{Policy::Batch, 0, 19}},
      {statText("sox", 0, 99, 1), ProcessScheduling{Policy::Fifo, 99, 0}},
      {statText("sox", 0, 0, 5), ProcessScheduling{Policy::Idle, 0, 0}},
      {statText("sox", 0, 0, 6), ProcessScheduling{Policy::Deadline, 0, 0}},
      {statText("sox", 0, 0, 7), ProcessScheduling{Policy::Unknown, 0, 0}},
      // A name with blanks and parentheses: the fields start after the last ')'.
      {statText(") 1 2 (x", -5, 0, 0), ProcessScheduling{Policy::Normal, 0, -5}},
      {statText("a b", -5, 0, 0), ProcessScheduling{Policy::Normal, 0, -5}},
      // Too few fields (an older system's, or cut off), no name, numbers out of range.
      {statText("sox", 0, 4, 2, 40), std::nullopt},
      {statText("sox", 0, 4, 2, 41), ProcessScheduling{Policy::RoundRobin, 4, 0}},
      {"4242 sox S 0 0", std::nullopt},
      {"", std::nullopt},
      {statText("sox", -21, 0, 0), std::nullopt},
      {statText("sox", 0, 100, 2), std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = platform::parseProcessStat(c.stat);
    // ASSERT ends the test on a mismatch, so after the next check both optionals hold a value.
    ASSERT_EQ(got.has_value(), c.got.has_value()) << c.stat;
    if (!got) continue;
    EXPECT_EQ(got->policy, c.got->policy) << c.stat;
    EXPECT_EQ(got->realtimePriority, c.got->realtimePriority) << c.stat;
    EXPECT_EQ(got->nice, c.got->nice) << c.stat;
  }
  // A field that is no number.
  std::string stat = statText("sox", 0, 4, 2);
  // Only fields 40 and 41 form " 4 2 ", as their neighbours are 0; the swap spoils the policy
  // alone.
  EXPECT_EQ(platform::parseProcessStat(stat.replace(stat.rfind(" 4 2 "), 5, " 4 x ")),
            std::nullopt);
}

TEST(SoXPriorityText, SaysWhatTheProcessGot) {
  struct Case {
    std::optional<ProcessScheduling> got;
    std::string text;
  };
  // Under the Normal policy the sign of nice picks the word: -10 is raised, 0 normal, 5 lowered.
  // Real-time policies show their priority instead of nice.
  const Case cases[] = {
      {ProcessScheduling{Policy::RoundRobin, 4, 0}, "Priority: real-time (round-robin 4)."},
      {ProcessScheduling{Policy::Fifo, 10, 0}, "Priority: real-time (first-in first-out 10)."},
      {ProcessScheduling{Policy::Normal, 0, -10}, "Priority: raised (nice -10)."},
      {ProcessScheduling{Policy::Normal, 0, 0}, "Priority: normal (nice 0)."},
      {ProcessScheduling{Policy::Normal, 0, 5}, "Priority: lowered (nice 5)."},
      {ProcessScheduling{Policy::Batch, 0, 0}, "Priority: batch (nice 0)."},
      {std::nullopt, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ondix::soxSchedulingText(c.got), c.text);
}

// This very process, read back as the system tells it (Windows tells nothing).
TEST(ProcessScheduling, ReadsARunningProcess) {
#ifdef _WIN32
  EXPECT_FALSE(platform::processScheduling(static_cast<int>(GetCurrentProcessId())));
#else
  auto got = platform::processScheduling(static_cast<int>(getpid()));
  ASSERT_TRUE(got.has_value());
  // Here 0 stands for the calling process, so both sides describe the same one.
  EXPECT_EQ(got->nice, getpriority(PRIO_PROCESS, 0));
#endif
}

}  // namespace

namespace {

TEST(SoXPriorityLimits, TheAskIsLoweredToWhatTheLimitGrants) {
  struct Case {
    std::optional<unsigned long> limit;
    int realtime;  // asked under RLIMIT_RTPRIO = limit
    int nice;      // asked under RLIMIT_NICE = limit
  };
  // Both functions get each limit but read it differently. The real-time ask is the smaller of 4
  // and a nonzero limit: 2 gives 2, 99 gives 4. A nice limit L allows values down to 20 - L: 25
  // allows -5, so the ask of -10 becomes -5, while 40 allows -20 and the ask stays -10.
  const Case cases[] = {
      {std::nullopt, 4, -10},  // unlimited
      {0, 4, -10},             // nothing granted: asked anyway (root is not bound)
      {1, 1, -10},
      {2, 2, -10},
      {3, 3, -10},
      {4, 4, -10},
      {99, 4, -10},
      {20, 4, -10},  // RLIMIT_NICE 20 grants nothing below 0: asked anyway
      {25, 4, -5},
      {30, 4, -10},
      {40, 4, -10},
      {41, 4, -10},  // out of range: not taken as a grant
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit ? std::to_string(*c.limit) : "unlimited");
    EXPECT_EQ(platform::realtimePriorityAsked(c.limit), c.realtime);
    EXPECT_EQ(platform::raisedNiceAsked(c.limit), c.nice);
  }
}

}  // namespace
