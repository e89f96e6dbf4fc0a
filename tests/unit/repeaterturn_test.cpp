#include "repeaters/repeaterturn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "corekit/conf.h"
#include "corekit/errors.h"
#include "fakes.h"
#include "platform/filelock.h"

namespace {

using std::chrono::milliseconds;

// Whether another holder (another Ondix, as far as the lock file goes) could take the turn.
bool freeForOthers() {
  try {
    platform::FileLock other(ondix::repeaterTurnFile(), milliseconds(0));
    return true;
  } catch (const corekit::IOError&) {
    return false;
  }
}

// The turn is the lock file's while any turn of this process lives, and a turn taken inside
// another (an apply's launch taking its own) neither waits nor lets go early.
TEST(RepeaterTurn, HeldFromTheOutermostTurnToItsEndAndFreeWithin) {
  fakes::ScopedConfFolder folder;
  EXPECT_TRUE(freeForOthers());
  {
    ondix::RepeaterTurn outer;
    EXPECT_FALSE(freeForOthers());
    {
      ondix::RepeaterTurn inner;
      EXPECT_FALSE(freeForOthers());
    }
    EXPECT_FALSE(freeForOthers()) << "the inner turn let go of the outer one's lock";
  }
  EXPECT_TRUE(freeForOthers());
}

TEST(RepeaterTurn, ALockThatCannotBeHadSaysWhatItWasFor) {
  fakes::ScopedConfFolder folder;
  corekit::conf().confFolder += "/missing";
  try {
    ondix::RepeaterTurn turn;
    ADD_FAILURE() << "no failure";
  } catch (const corekit::IOError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unable to take turns with other Ondix processes: ", 0),
              0u)
        << e.what();
  }
}

}  // namespace
