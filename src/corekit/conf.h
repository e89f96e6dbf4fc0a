#pragma once
// The program's configuration: a required defaults file beside the executable, a
// user file beside it (portable use) or in the per-user folder, and their merged view.
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "corekit/inifile.h"

namespace corekit {

// Where the program was started from; a test hands in its own.
struct StartupInfo {
  std::string argv0;      // first element of the command line
  std::string systemExe;  // the executable's path as the system reports it; may be empty
};

// A Conf is a plain object: the program uses the one conf() gives, a test makes its own.
class Conf {
 public:
  std::string name;          // program name shown to the user, set by the entry point
  std::string version;       // version text, set by the entry point
  std::string appFolder;     // folder of the executable (relative when started so)
  std::string appName;       // the executable's file name without extension, as started
  std::string appNamePrint;  // appName with its first letter upper-cased
  std::string confExt = ".ini";
  std::string confName;    // appName + confExt: the user file's name
  std::string confFolder;  // folder of the user file
  std::string confFile;    // confFolder joined with confName
  std::string userpath;    // the per-user folder chosen at start-up; empty when none
  IniSection defaultCfg;   // the defaults file as read at start-up
  IniSection userCfg;      // the user file as last read; changeUserFile() changes it
  // How long a change of the user file waits for another process's change to end.
  std::chrono::milliseconds lockPatience{5000};

  // Finds the folders and reads both files. Writes "Creating folder for ..." to the
  // terminal's error stream when it makes the per-user folder. Throws StartupError when
  // the program cannot start.
  void init(const StartupInfo& start);
  // Re-reads the user file (created empty when missing) and rebuilds userCfg and the
  // merged view. Throws StartupError "Unable to read <path>: <reason>" when the file is
  // unreadable or malformed: the program cannot go on without its configuration.
  void load();
  // The one way to change the user file: holding the user file's lock (lockFile()), it
  // re-reads the file, hands `change` a copy of the fresh tree to edit, writes the edited
  // tree when it differs, and re-reads, so that a change made by another process at the
  // same time is never lost. Nothing is written when `change` throws. Throws IOError
  // "Unable to change <confFile>: <reason>" when the lock cannot be had within
  // lockPatience, and what writeIniFile and load throw.
  void changeUserFile(const std::function<void(IniSection&)>& change);
  // The lock file of the user file: beside the file the user file names through symbolic
  // links, so that every way to the file shares one lock.
  std::string lockFile() const;

  // The merged view: the defaults with the user file merged into them.
  const IniSection& merged() const { return merged_; }
  // The section of the merged view; throws LookupError when missing.
  const IniSection& operator[](const std::string& section) const;
  // A value of the merged view, or nullopt.
  std::optional<std::string> get(const std::string& section, const std::string& key) const;

 private:
  IniSection merged_;
};

// A failure that stops the program: the entry point prints the text on the error
// stream and exits with the status.
class StartupError : public std::runtime_error {
 public:
  StartupError(const std::string& text, int status = 1)
      : std::runtime_error(text), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The process's one configuration.
Conf& conf();

}  // namespace corekit
