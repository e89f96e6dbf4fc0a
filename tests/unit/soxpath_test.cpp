/*
 * Checks findSoXInstances against real folders built under the system's temporary directory. Most
 * tests make their roots with root(), fill them with install(), and compare the result with the
 * path strings install() returned. The fixture wipes its folder before and after each test, so
 * leftovers can't reach the search. Together the tests pin down which folders count, how they are
 * ordered, and that a missing root yields an empty list.
 */
#include "sox/soxpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system.h"

namespace fs = std::filesystem;

using ondix::findSoXInstances;

namespace {

// A scratch folder with "program folders" laid out for the search.
class SoXInstancesTest : public ::testing::Test {
 protected:
  // The test's name is part of the path, so tests of this fixture don't share a folder; removing
  // first clears what an aborted run left under the same seed.
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("ondix-soxpath-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }

  std::string root(const std::string& name) {
    fs::create_directories(base_ / name);
    return platform::fromPath(base_ / name);
  }
  // A sub-folder of `rootPath`, holding the program when `withProgram`.
  std::string install(const std::string& rootPath, const std::string& folder, bool withProgram) {
    fs::path dir = fs::path(rootPath) / folder;
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is on disk before any
    // search.
    if (withProgram) std::ofstream(dir / "sox.exe") << "x";
    return platform::fromPath(dir);
  }

  fs::path base_;
};

TEST_F(SoXInstancesTest, TakesOnlyFoldersNamedSoxThatHoldTheProgram) {
  std::string a = root("ProgramFiles");
  std::string kept = install(a, "SoX-14.4.2", true);
  install(a, "sox-empty", false);  // no program inside
  install(a, "Audacity", true);    // name without "sox"
  std::ofstream(fs::path(a) / "sox-file") << "not a folder";
  EXPECT_EQ(findSoXInstances({a}, "sox.exe"), std::vector<std::string>{kept});
}

TEST_F(SoXInstancesTest, SortsByLastComponentInOrdinalOrder) {
  std::string a = root("ProgramFiles");
  std::string nine = install(a, "sox-9", true);
  std::string fourteen = install(a, "sox-14", true);
  // Ordinal order puts "sox-9" after "sox-14", so it is the one a launch uses.
  EXPECT_EQ(findSoXInstances({a}, "sox.exe"), (std::vector<std::string>{fourteen, nine}));
}

TEST_F(SoXInstancesTest, EqualNamesKeepTheOrderOfTheRoots) {
  std::string first = root("ProgramFiles");
  std::string second = root("ProgramFilesX86");
  // Installed in the reverse of the search order, so creation order can't explain the expected
  // result.
  std::string inSecond = install(second, "sox", true);
  std::string inFirst = install(first, "sox", true);
  auto found = findSoXInstances({first, second}, "sox.exe");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found.front(), inFirst);
  EXPECT_EQ(found.back(), inSecond);
}

TEST_F(SoXInstancesTest, UnreadableOrMissingRootGivesNone) {
  // Built without root(), which would create the folder.
  EXPECT_TRUE(findSoXInstances({platform::fromPath(base_ / "missing")}, "sox.exe").empty());
  EXPECT_TRUE(findSoXInstances({}, "sox.exe").empty());
}

}  // namespace
