/*
 * Starts the configuration from throwaway program folders and checks which files it picks, how the
 * user's values lie over the shipped defaults, and how a change reaches the disk. The fixture
 * supplies an executable, its defaults file and an empty base folder for user files. An ondix.ini
 * beside the executable selects portable use; without one, init creates the user's folder and file
 * under the folder that APPDATA names. init has to run before settings are read or changed;
 * changeUserFile then re-reads the file under its lock, applies the change, writes it and renews
 * the merged values.
 */
#include "corekit/conf.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "corekit/errors.h"
#include "fakes.h"
#include "platform/filelock.h"

using corekit::Conf;
using corekit::StartupError;
namespace fs = std::filesystem;

namespace {

// A program folder "app" holding the executable and its defaults file, and an empty
// per-user base folder "appdata" that APPDATA names; the terminal's output is kept.
class ConfTest : public ::testing::Test {
 protected:
  // No ondix.ini and no appdata/ondix are made here. A test that adds no user file therefore gets
  // a per-user start; one that writes app/ondix.ini gets portable use.
  ConfTest() {
    exe = dir.write("app/ondix", "");
    app = dir / "app";
    appdata = dir / "appdata";
    fs::create_directory(appdata);
    dir.write("app/ondix_defaults.ini", "# shipped\n[Aliases]\nll = ls\n[Global]\neditor = ed\n");
  }

  std::string userFolder() const { return dir / "appdata/ondix"; }

  fakes::TempFolder dir;
  std::string exe, app, appdata;
  // dir has to be declared before this member, since members are initialised in that order and the
  // value is built from it.
  fakes::ScopedEnv appdataEnv{"APPDATA", dir / "appdata"};
  fakes::ScriptedTerminal term;
  Conf conf;
};

// Runs with another working folder until the end of the scope.
class ScopedCwd {
 public:
  // old_ is read before the body changes the folder. An object of this class also ends before the
  // fixture does, so the process has left the temporary folder by the time it is removed, which
  // Windows requires.
  explicit ScopedCwd(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~ScopedCwd() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Gives the text of the startup failure, or a marker that is no error text, so a start that should
// have failed shows up in the comparison.
std::string startupError(Conf& conf, const corekit::StartupInfo& start) {
  try {
    conf.init(start);
  } catch (const StartupError& e) {
    EXPECT_EQ(e.status(), 1);
    return e.what();
  }
  return "(started)";
}

}  // namespace

TEST_F(ConfTest, PortableWhenUserFileStandsBesideProgram) {
  dir.write("app/ondix.ini", "");
  conf.init({exe, ""});
  EXPECT_EQ(conf.appFolder, app);
  EXPECT_EQ(conf.appName, "ondix");
  EXPECT_EQ(conf.confName, "ondix.ini");
  EXPECT_EQ(conf.confFolder, app);
  EXPECT_EQ(conf.confFile, dir / "app/ondix.ini");
  EXPECT_EQ(conf.userpath, "");
  EXPECT_FALSE(fs::exists(userFolder()));
  EXPECT_EQ(term.errors(), "");
}

TEST_F(ConfTest, FirstPerUserStartCreatesFolderAndEmptyUserFile) {
  conf.init({exe, ""});
  EXPECT_EQ(term.errors(), "Creating folder for Ondix user files: " + userFolder() + "\n");
  EXPECT_EQ(conf.appNamePrint, "Ondix");
  EXPECT_EQ(conf.userpath, userFolder());
  EXPECT_EQ(conf.confFolder, userFolder());
  EXPECT_EQ(conf.confFile, dir / "appdata/ondix/ondix.ini");
  EXPECT_TRUE(fs::is_regular_file(conf.confFile));
  EXPECT_EQ(fakes::TempFolder::read(conf.confFile), "");
  EXPECT_TRUE(conf.userCfg.empty());
  EXPECT_TRUE(conf.merged() == conf.defaultCfg);
  EXPECT_EQ(conf.get("Aliases", "ll"), "ls");

  // The next start finds the folder and adds no second message.
  Conf again;
  again.init({exe, ""});
  EXPECT_EQ(term.errors(), "Creating folder for Ondix user files: " + userFolder() + "\n");
  EXPECT_EQ(again.confFile, conf.confFile);
}

TEST_F(ConfTest, FolderInTheWayOfPerUserFolderStopsStartup) {
  dir.write("appdata/ondix", "a file, not a folder");
  std::string error = startupError(conf, {exe, ""});
  EXPECT_EQ(error.rfind("Unable to create folder " + userFolder() + ": ", 0), 0u) << error;
}

TEST_F(ConfTest, UnreadableFilesStopStartupWithTheReason) {
  fs::remove(dir / "app/ondix_defaults.ini");
  EXPECT_EQ(startupError(conf, {exe, ""}),
            "Unable to read " + (dir / "app/ondix_defaults.ini") + ": No such file or directory");

  dir.write("app/ondix_defaults.ini", "");
  dir.write("app/ondix.ini", "[Aliases]\nbroken line\n");
  EXPECT_EQ(startupError(conf, {exe, ""}),
            "Unable to read " + (dir / "app/ondix.ini") + ": line 2: expected 'key = value'");
}

// The merge works key by key: editor changes from ed to vi, while ll comes through although the
// user's file has an Aliases section of its own. defaultCfg keeps the shipped value.
TEST_F(ConfTest, DefaultsSurviveWhatTheUserFileDoesNotSay) {
  dir.write("app/ondix.ini", "[Aliases]\nmine = print me\n[Global]\neditor = vi\n");
  conf.init({exe, ""});
  EXPECT_EQ(conf["Aliases"].at("ll"), "ls");
  EXPECT_EQ(conf["Aliases"].at("mine"), "print me");
  EXPECT_EQ(conf["Global"].at("editor"), "vi");
  EXPECT_EQ(conf.defaultCfg.section("Global")->at("editor"), "ed");
  EXPECT_THROW(conf["Repeaters"], corekit::LookupError);
  EXPECT_EQ(conf.get("Repeaters", "x"), std::nullopt);
  EXPECT_EQ(conf.get("Aliases", "none"), std::nullopt);

  // Removing the key from the user file cannot hide the default.
  conf.changeUserFile([](corekit::IniSection& user) {
    user.section("Aliases")->remove("ll");
    user.section("Aliases")->remove("mine");
  });
  EXPECT_EQ(conf.get("Aliases", "ll"), "ls");
  EXPECT_EQ(conf.get("Aliases", "mine"), std::nullopt);
}

TEST_F(ConfTest, WritingProtocolKeepsNastyTextsAndLeavesDefaultsAlone) {
  dir.write("app/ondix.ini", "");
  conf.init({exe, ""});
  const std::string text = "print \"$1\" 'it''s' # ; = [x] \\ é ";
  conf.changeUserFile([&](corekit::IniSection& user) {
    // setdefault creates the section when it is missing and gives it back, so calls can be chained
    // down to a subsection.
    user.setdefault("Aliases").set("q\"=]", text);
    user.setdefault("Repeaters").setdefault("night [1]").set("type", "SoX");
  });
  EXPECT_EQ(conf.get("Aliases", "q\"=]"), text);
  EXPECT_EQ(conf["Repeaters"].section("night [1]")->at("type"), "SoX");
  EXPECT_FALSE(conf.defaultCfg.section("Aliases")->has("q\"=]"));

  // A fresh start reads the same.
  Conf again;
  again.init({exe, ""});
  EXPECT_EQ(again.get("Aliases", "q\"=]"), text);
}

// Every change re-reads the file under its lock, so what another process wrote since the
// last read is kept; nothing is written when the change fails or changes nothing.
TEST_F(ConfTest, ChangesStartFromTheFileAsItIsNow) {
  const std::string user = dir.write("app/ondix.ini", "[Aliases]\nfirst = print 1\n");
  conf.init({exe, ""});
  // Written behind conf's back after init, as another process would; a change built on the copy in
  // memory would lose the key other.
  dir.write("app/ondix.ini", "[Aliases]\nfirst = print 1\nother = print 2\n");
  conf.changeUserFile(
      [](corekit::IniSection& u) { u.setdefault("Aliases").set("mine", "print 3"); });
  EXPECT_EQ(fakes::TempFolder::read(user),
            "[Aliases]\nfirst = print 1\nother = print 2\nmine = print 3\n");
  EXPECT_EQ(conf.get("Aliases", "other"), "print 2");
  EXPECT_EQ(conf.get("Aliases", "mine"), "print 3");

  // The key is set before the exception, so the change is already made in the object handed to the
  // function. It must reach neither userCfg, nor the merged view, nor the file.
  EXPECT_THROW(conf.changeUserFile([](corekit::IniSection& u) {
    u.setdefault("Aliases").set("half", "done");
    throw corekit::ValueError("changed my mind");
  }),
               corekit::ValueError);
  EXPECT_EQ(conf.get("Aliases", "half"), std::nullopt);
  EXPECT_FALSE(conf.userCfg.section("Aliases")->has("half"));
  EXPECT_FALSE(corekit::readIniFile(user).section("Aliases")->has("half"));

  // A change that changes nothing leaves even a read-only file alone.
  fs::permissions(user, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_NO_THROW(
      conf.changeUserFile([](corekit::IniSection& u) { u.section("Aliases")->remove("none"); }));
  fs::permissions(user, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ConfTest, ChangeWaitsForTheLockAndSaysWhenItGivesUp) {
  dir.write("app/ondix.ini", "");
  conf.init({exe, ""});
  EXPECT_EQ(conf.lockFile(), dir / "app/ondix.ini.lock");
  conf.lockPatience = std::chrono::milliseconds(300);
  bool called = false;
  {
    // The lock is held for the inner block alone, and a second attempt in the same process has to
    // wait like a foreign one. The 300 milliseconds of patience set above appear in the message as
    // 0.3 s.
    platform::FileLock held(conf.lockFile(), std::chrono::milliseconds(0));
    try {
      conf.changeUserFile([&](corekit::IniSection&) { called = true; });
      ADD_FAILURE() << "changed the file while another held its lock";
    } catch (const corekit::IOError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to change " + conf.confFile + ": the lock file " +
                                           conf.lockFile() +
                                           " is held by another process; gave up after 0.3 s");
    }
    EXPECT_FALSE(called);
  }
  conf.changeUserFile([&](corekit::IniSection& u) {
    called = true;
    u.setdefault("Aliases").set("a", "b");
  });
  EXPECT_TRUE(called);
  EXPECT_EQ(conf.get("Aliases", "a"), "b");
}

TEST_F(ConfTest, BareNameTakesTheSystemsReportOfTheExecutable) {
  dir.write("app/ondix.ini", "");
  // The working folder holds no ondix here, so the program's folder can have come only from the
  // second value, the system's report.
  ScopedCwd cwd(dir.path());
  conf.init({"ondix", exe});
  EXPECT_EQ(conf.appFolder, app);
  EXPECT_EQ(conf.appName, "ondix");
}

TEST_F(ConfTest, BareNameWithoutSystemsReportLooksInWorkingFolder) {
  ScopedCwd cwd(dir.path());
  EXPECT_EQ(startupError(conf, {"ondix", ""}), "Run with full path; unable to find myself");

  // The bare name ondix is now found through ondix.exe, and the name taken from it has no
  // extension.
  dir.write("ondix.exe", "");
  dir.write("ondix_defaults.ini", "");
  dir.write("ondix.ini", "");
  conf.init({"ondix", ""});
  EXPECT_TRUE(fs::equivalent(conf.appFolder, dir.path()));
  EXPECT_EQ(conf.appName, "ondix");
}

TEST_F(ConfTest, RelativeStartKeepsRelativeFolder) {
  dir.write("app/ondix.ini", "");
  ScopedCwd cwd(dir.path());
  conf.init({"app/ondix", ""});
  EXPECT_EQ(conf.appFolder, "app");
  EXPECT_EQ(conf.confFile, fs::path("app/ondix.ini").make_preferred().string());
}

TEST_F(ConfTest, SymbolicLinkLeadsToTheProgramsFolder) {
  std::error_code ec;
  fs::create_directory(dir.path() / "bin");
  // The target is relative to bin, where the link lies, and not to the working folder. The name od
  // must not carry over, or the defaults file would be sought as od_defaults.ini.
  fs::create_symlink("../app/ondix", dir.path() / "bin/od", ec);
  if (ec || !platform::readLink(dir / "bin/od")) GTEST_SKIP() << "no symbolic links here";
  dir.write("app/ondix.ini", "");
  conf.init({dir / "bin/od", ""});
  EXPECT_TRUE(fs::equivalent(conf.appFolder, app));
  EXPECT_EQ(conf.appName, "ondix");
  EXPECT_EQ(conf.get("Aliases", "ll"), "ls");
}

TEST_F(ConfTest, NonAsciiFoldersAndNamesWork) {
  const std::string exe2 = dir.write("Prögramme €/ondix-Gerät", "");
  dir.write("Prögramme €/ondix-Gerät_defaults.ini", "[Aliases]\nä = ö\n");
  fakes::ScopedEnv env("APPDATA", dir / "appdata");
  conf.init({exe2, ""});
  EXPECT_EQ(conf.appFolder, dir / "Prögramme €");
  EXPECT_EQ(conf.appName, "ondix-Gerät");
  EXPECT_EQ(conf.confFile, dir / "appdata/ondix-Gerät/ondix-Gerät.ini");
  // Only the first letter is raised for display; folder and file names keep the spelling of the
  // program.
  EXPECT_EQ(term.errors(),
            "Creating folder for Ondix-Gerät user files: " + (dir / "appdata/ondix-Gerät") + "\n");
  conf.changeUserFile(
      [](corekit::IniSection& user) { user.setdefault("Aliases").set("ü", "print ß"); });
  EXPECT_EQ(conf.get("Aliases", "ä"), "ö");
  EXPECT_EQ(conf.get("Aliases", "ü"), "print ß");
}
