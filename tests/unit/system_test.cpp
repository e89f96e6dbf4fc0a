/*
 * Checks the platform layer against the real system: the program's own path, environment
 * variables, the per-user base folder, symbolic links and file names. Paths travel as UTF-8
 * strings, with toPath and fromPath converting at the edge of std::filesystem. Each test sets the
 * variables and makes the files it reads, so the machine's own settings do not decide the result.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes.h"

using fakes::ScopedEnv;
using fakes::TempFolder;

TEST(System, ExecutablePathNamesThisTestProgram) {
  std::string exe = platform::executablePath();
  // Stops the test here, since the checks below say nothing about an empty path.
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(platform::toPath(exe))) << exe;
  // A substring is enough, so a suffix such as .exe does no harm.
  EXPECT_NE(platform::fromPath(platform::toPath(exe).filename()).find("ondix_unit_tests"),
            std::string::npos)
      << exe;
}

TEST(System, EnvironmentKeepsNonAsciiAndEmptyValuesApartFromMissingOnes) {
  const std::string name = "ONDIX_TEST_VARIABLE";
  // Starts with the variable missing, whatever environment the tests were started in.
  ScopedEnv restore(name, std::nullopt);
  EXPECT_EQ(platform::getEnv(name), std::nullopt);
  platform::setEnv(name, "Línea 1 🎧");
  EXPECT_EQ(platform::getEnv(name), "Línea 1 🎧");
  platform::setEnv(name, "second");
  EXPECT_EQ(platform::getEnv(name), "second");
  platform::unsetEnv(name);
  EXPECT_EQ(platform::getEnv(name), std::nullopt);
}

TEST(System, PerUserBaseFolderTakesAppDataOnlyWhenItIsAnExistingFolder) {
  TempFolder temp;
  // The blank and the ü must come back unchanged from both the environment and the folder check.
  std::string appData = temp / "Roaming ü";
  std::filesystem::create_directories(platform::toPath(appData));

  {
    ScopedEnv env("APPDATA", appData);
    EXPECT_EQ(platform::perUserBaseFolder(), appData);
  }
  // Missing folder, a file, or an empty value: the system's own per-user folder decides.
  std::string file = temp.write("not a folder", "x");
  for (const std::string& value : {temp / "missing", file, std::string()}) {
    ScopedEnv env("APPDATA", value);
    auto base = platform::perUserBaseFolder();
    // A system may offer no folder, which is accepted; what must not come back is the unusable
    // value itself.
    if (base) {
      EXPECT_NE(*base, value);
    }
  }
}

#ifndef _WIN32
TEST(System, PerUserBaseFolderFallsBackToXdgConfigHomeThenDotConfig) {
  // APPDATA goes first when it names an existing folder, so it must be missing for the XDG rules
  // to show.
  ScopedEnv noAppData("APPDATA", std::nullopt);
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(platform::perUserBaseFolder(), "/somewhere/config");
  }
  // An empty or relative XDG_CONFIG_HOME counts as unset, so the result is HOME plus "/.config".
  for (const char* unusable : {"", "relative/config"}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string(unusable));
    ScopedEnv home("HOME", std::string("/home/someone"));
    EXPECT_EQ(platform::perUserBaseFolder(), "/home/someone/.config") << unusable;
  }
}

TEST(System, ReadLinkGivesTheTargetAsWrittenAndNothingForOtherFiles) {
  TempFolder temp;
  std::string target = temp.write("real file", "x");
  // The target is relative, so a result resolved against the folder would differ from "real file".
  std::filesystem::create_symlink("real file", temp.path() / "link");
  EXPECT_EQ(platform::readLink(temp / "link"), "real file");
  EXPECT_EQ(platform::readLink(target), std::nullopt);
  EXPECT_EQ(platform::readLink(temp / "missing"), std::nullopt);
}
#endif

TEST(System, PathsRoundTripNonAsciiNamesThroughTheFileSystem) {
  TempFolder temp;
  const std::string name = "Ondix ü 麦克风 🎧.ini";
  std::string path = temp.write(name, "[Global]\n");
  ASSERT_TRUE(std::filesystem::exists(platform::toPath(path)));
  // Listing the folder shows the name as stored on disk, which a lookup by the same path could
  // not.
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
    found.push_back(platform::fromPath(entry.path().filename()));
  EXPECT_EQ(found, std::vector<std::string>{name});
  EXPECT_EQ(platform::fromPath(platform::toPath(path)), path);
}
