#include "platform/filelock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "failures/failures.h"
#include "fakes.h"

using namespace std::chrono_literals;
using platform::FileLock;

namespace {

// The text of the IOError that taking the lock throws, or "(locked)".
std::string lockFailure(const std::string& path, std::chrono::milliseconds patience,
                        const std::function<void()>& whileWaiting = {}) {
  try {
    FileLock lock(path, patience, whileWaiting);
    return "(locked)";
  } catch (const failures::IOError& e) {
    return e.what();
  }
}

}  // namespace

TEST(FileLock, ExcludesASecondHolderUntilTheFirstLetsGo) {
  fakes::TempFolder dir;
  const std::string path = dir / "ondix.ini.lock";
  {
    FileLock first(path, 0ms);
    EXPECT_TRUE(std::filesystem::exists(platform::toPath(path)));
    EXPECT_EQ(lockFailure(path, 0ms),
              "the lock file " + path + " is held by another process; gave up after 0 s");
    EXPECT_EQ(lockFailure(path, 250ms),
              "the lock file " + path + " is held by another process; gave up after 0.25 s");
    // The waiting can be given up from outside (Ctrl+C), and is asked between tries.
    int asked = 0;
    EXPECT_THROW(lockFailure(path, 5000ms,
                             [&] {
                               if (++asked == 3) throw failures::KeyboardInterrupt();
                             }),
                 failures::KeyboardInterrupt);
    EXPECT_EQ(asked, 3);
  }
  EXPECT_EQ(lockFailure(path, 0ms), "(locked)");
  // The file stays for the next holder.
  EXPECT_TRUE(std::filesystem::exists(platform::toPath(path)));
}

TEST(FileLock, AFolderThatCannotHoldTheLockFileIsNamed) {
  fakes::TempFolder dir;
  const std::string path = dir / "missing/ondix.ini.lock";
  std::string failure = lockFailure(path, 0ms);
  EXPECT_EQ(failure.rfind("cannot open the lock file " + path + ": ", 0), 0u) << failure;
}
