/*
 * Checks how the platform layer replaces a file's whole content, working on real files in a
 * temporary folder made for each test. The tests write through replaceFileContent, then read the
 * file back and mostly list its folder too, so a stray temporary file fails them as surely as
 * wrong content. Symbolic links, leftovers of an interrupted write, read-only files and, outside
 * Windows, mode and owner each get a test. Steps that need links or root are skipped where the
 * system does not grant them.
 */
#include "platform/filecontent.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "failures/failures.h"
#include "fakes.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using platform::replaceFileContent;

namespace {

// Files in the folder, temporary files included.
std::vector<std::string> entries(const fakes::TempFolder& dir, const std::string& sub = "") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path() / platform::toPath(sub)))
    names.push_back(platform::fromPath(e.path().filename()));
  // directory_iterator promises no order, so the sort is what lets the tests compare with a
  // literal list. It goes by bytes: "tmp12.bak" comes before "tmpABC", and that before "tmpX1".
  std::sort(names.begin(), names.end());
  return names;
}

// False means that links cannot be made here, and the caller decides whether to skip. The
// error_code overload keeps a missing privilege from throwing. The target is stored as given, so a
// relative one counts from the link's own folder.
bool makeLink(const std::string& target, const std::string& link) {
  std::error_code ec;
  fs::create_symlink(platform::toPath(target), platform::toPath(link), ec);
  return !ec && platform::readLink(link);
}

// fs::permissions replaces the whole mode by default: 0444 when read-only, 0644 when not. Other
// bits the file had are lost.
void makeReadOnly(const std::string& path, bool readOnly) {
  const auto r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(platform::toPath(path), readOnly ? r : r | fs::perms::owner_write);
}

// Turns the outcome into text, so that one EXPECT_EQ covers both success and the exact message.
// Only IOError is caught; another exception fails the test.
std::string failureOf(const std::string& path, const std::string& content) {
  try {
    replaceFileContent(path, content);
    return "(written)";
  } catch (const failures::IOError& e) {
    return e.what();
  }
}

}  // namespace

TEST(FileContent, CreatesAndReplacesLeavingNothingElse) {
  fakes::TempFolder dir;
  const std::string path = dir / "ondix.ini";
  replaceFileContent(path, "one\n");
  EXPECT_EQ(fakes::TempFolder::read(path), "one\n");
  replaceFileContent(path, "two\n");
  EXPECT_EQ(fakes::TempFolder::read(path), "two\n");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"ondix.ini"});
}

// A user file kept elsewhere (a dotfiles folder) and linked into place is changed where it
// lives; the links stay links.
// What a writer killed before its rename leaves is removed; nothing else is, neither the
// file, its lock, a look-alike name nor another file's temporary files.
TEST(FileContent, RemovesOnlyTheLeftoverTempFilesOfTheFile) {
  // The two names that must go have ".tmp" followed by lower-case hex digits alone. Those that
  // stay break this in one way each: no digits, a letter that is no hex digit, a further suffix,
  // upper case, or another file's name around it.
  fakes::TempFolder dir;
  const std::string real = dir.write("dotfiles/ondix.ini", "kept\n");
  for (const char* name : {"ondix.ini.tmp1a2b3c4d5e6f7a8b", "ondix.ini.tmp0", "ondix.ini.lock",
                           "ondix.ini.tmp", "ondix.ini.tmpX1", "ondix.ini.tmp12.bak",
                           "other.ini.tmp1234", "xondix.ini.tmp1234", "ondix.ini.tmpABC"})
    dir.write(std::string("dotfiles/") + name, "x");
  fs::create_directories(dir.path() / "dotfiles/ondix.ini.tmp99");  // a folder stays
  fs::create_directories(dir.path() / "config");
  const std::string link = dir / "config/ondix.ini";
  const bool linked = makeLink("../dotfiles/ondix.ini", link);

  // Given the link, the cleaning has to look in dotfiles, where the target lives, and not in
  // config. Without link support the real path is used, so the name rules are still checked.
  platform::removeLeftoverTempFiles(linked ? link : real);
  EXPECT_EQ(
      entries(dir, "dotfiles"),
      (std::vector<std::string>{"ondix.ini", "ondix.ini.lock", "ondix.ini.tmp",
                                "ondix.ini.tmp12.bak", "ondix.ini.tmp99", "ondix.ini.tmpABC",
                                "ondix.ini.tmpX1", "other.ini.tmp1234", "xondix.ini.tmp1234"}));
  EXPECT_EQ(fakes::TempFolder::read(real), "kept\n");
  // A folder that does not exist is nothing to tidy.
  platform::removeLeftoverTempFiles(dir / "missing/ondix.ini");
}

TEST(FileContent, WritesThroughSymbolicLinksToTheirTarget) {
  fakes::TempFolder dir;
  const std::string real = dir.write("dotfiles/ondix.ini", "old\n");
  fs::create_directories(dir.path() / "config/ondix");
  const std::string link = dir / "config/ondix/ondix.ini";
  if (!makeLink("../../dotfiles/ondix.ini", link)) GTEST_SKIP() << "no symbolic links here";
  const std::string hop = dir / "config/hop.ini";
  ASSERT_TRUE(makeLink(link, hop));  // a link to a link, by full path

  // Compares the files themselves and not the spelling of their paths. Two links have to be
  // followed: hop to link, link to real.
  EXPECT_TRUE(fs::equivalent(platform::toPath(platform::linkTarget(hop)), platform::toPath(real)));
  replaceFileContent(link, "new\n");
  // symlink_status looks at the link itself; fs::status would follow it and never report a link.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(platform::toPath(link))));
  EXPECT_EQ(fakes::TempFolder::read(real), "new\n");
  replaceFileContent(hop, "newer\n");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(platform::toPath(hop))));
  EXPECT_EQ(fakes::TempFolder::read(real), "newer\n");
  EXPECT_EQ(entries(dir, "dotfiles"), std::vector<std::string>{"ondix.ini"});
  EXPECT_EQ(entries(dir, "config/ondix"), std::vector<std::string>{"ondix.ini"});

  // A link to a file not made yet makes the file where the link points.
  const std::string dangling = dir / "config/later.ini";
  ASSERT_TRUE(makeLink("../dotfiles/later.ini", dangling));
  replaceFileContent(dangling, "first\n");
  EXPECT_EQ(fakes::TempFolder::read(dir / "dotfiles/later.ini"), "first\n");

  // A loop of links is refused, naming the path.
  ASSERT_TRUE(makeLink("loop2.ini", dir / "loop1.ini"));
  // The first link dangles until this one is made, which works because creating a link does not
  // look for its target.
  ASSERT_TRUE(makeLink("loop1.ini", dir / "loop2.ini"));
  EXPECT_EQ(failureOf(dir / "loop1.ini", "x"),
            (dir / "loop1.ini") + ": too many levels of symbolic links");
}

TEST(FileContent, RefusesAReadOnlyFileAndLeavesItAsItWas) {
  fakes::TempFolder dir;
  const std::string path = dir.write("ondix.ini", "kept\n");
  makeReadOnly(path, true);
  EXPECT_TRUE(platform::isReadOnly(path));
  // On POSIX a rename needs write permission on the folder only, so it would replace a read-only
  // file; the refusal has to come from a check of the file's mode.
  EXPECT_EQ(failureOf(path, "lost\n"), path + ": the file is read-only; the change was not saved");
  EXPECT_EQ(fakes::TempFolder::read(path), "kept\n");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"ondix.ini"});
  makeReadOnly(path, false);
  EXPECT_FALSE(platform::isReadOnly(path));
  EXPECT_FALSE(platform::isReadOnly(dir / "missing.ini"));
  EXPECT_EQ(failureOf(path, "changed\n"), "(written)");
}

#ifndef _WIN32
TEST(FileContent, KeepsModeAndOwner) {
  fakes::TempFolder dir;
  // Modes that a freshly made file would not get by itself: under a umask of 022, 0664 would come
  // out as 0644, and 0600 would be opened to others.
  struct Case {
    mode_t mode;
  } cases[] = {{0600}, {0640}, {0664}, {0604}};
  for (const auto& c : cases) {
    const std::string path = dir.write("ondix.ini", "x");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    replaceFileContent(path, "y");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with setuid, setgid
    // and sticky.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
    EXPECT_EQ(fakes::TempFolder::read(path), "y");
  }
  // A new file gets the usual mode of new files.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  // A umask can only be read by setting one, so the pair of calls above puts the old value back
  // before this file is made. With 022 the expected mode is 0666 & ~022 = 0644.
  replaceFileContent(dir / "new.ini", "n");
  struct stat st;
  ASSERT_EQ(::stat((dir / "new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);

  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string path = dir / "ondix.ini";
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  replaceFileContent(path, "z");
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}
#endif
