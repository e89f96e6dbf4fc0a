// The bound on the delay as the setting and the option give it: the words that read, the
// words refused (naming the setting or the option), and the option taken out of a list.
#include "repeaters/delaybound.h"

#include <gtest/gtest.h>

#include "failures/failures.h"

namespace {

using ondix::delayBoundOfSetting;
using ondix::delayBoundOption;
using Words = std::vector<std::string>;

TEST(DelayBound, TheSettingReadsWholeMillisecondsAndRefusesTheRestByName) {
  // An absent setting and an empty one both fall back to 500.
  EXPECT_EQ(delayBoundOfSetting(std::nullopt), 500);
  EXPECT_EQ(delayBoundOfSetting(""), 500);
  // Both ends of the range, 0 and 60000, are allowed; the list below starts with their neighbours
  // just outside.
  EXPECT_EQ(delayBoundOfSetting("0"), 0);
  EXPECT_EQ(delayBoundOfSetting("60000"), 60000);
  for (const char* bad : {"-1", "60001", "1.5", "500ms", " 500", "lots"}) {
    try {
      delayBoundOfSetting(std::string(bad));
      ADD_FAILURE() << bad << " was taken";
    } catch (const failures::ValueError& e) {
      // Only the setting's name and section are required in the message, so its wording may change
      // freely.
      EXPECT_NE(std::string(e.what()).find("DelayBoundMs in section Global"), std::string::npos)
          << e.what();
    }
  }
}

TEST(DelayBound, TheOptionInItsTwoFormsTheLastOneCounting) {
  struct Case {
    Words words;
    std::optional<int> bound;
    Words without;
  };
  // Taking the option out removes every occurrence together with its value word. With 800 given
  // first and 900 after it, the bound is 900 and no words are left.
  const Case cases[] = {
      {{"-S", "--delay-bound", "800"}, 800, {"-S"}},
      {{"--delay-bound=0", "--buffer", "1024"}, 0, {"--buffer", "1024"}},
      {{"--delay-bound", "800", "--delay-bound=900"}, 900, {}},
      {{"--latency", "30"}, std::nullopt, {"--latency", "30"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(delayBoundOption(c.words), c.bound);
    EXPECT_EQ(ondix::withoutDelayBound(c.words), c.without);
  }
  // The option without a following word is refused too, and its values keep to the same upper
  // limit as the setting.
  for (const Words& bad : {Words{"--delay-bound"}, Words{"--delay-bound", "-5"},
                           Words{"--delay-bound=soon"}, Words{"--delay-bound", "60001"}}) {
    try {
      delayBoundOption(bad);
      ADD_FAILURE() << bad.back() << " was taken";
    } catch (const failures::ValueError& e) {
      EXPECT_NE(std::string(e.what()).find("--delay-bound"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
