#pragma once
// The program's configuration: a required defaults file beside the executable, a
// user file beside it (portable use) or in the per-user folder, and their merged view.
#include <optional>
#include <stdexcept>
#include <string>

#include "corekit/inifile.h"

namespace corekit {

// Where the program was started from; a test hands in its own.
struct StartupInfo {
  std::string argv0;       // first element of the command line
  std::string systemExe;   // the executable's path as the system reports it; may be empty
};

class Conf {
 public:
  std::string name;     // program name shown to the user, set by the entry point
  std::string version;  // version text, set by the entry point
  std::string appFolder;
  std::string appName;
  std::string appNamePrint;
  std::string confExt = ".ini";
  std::string confName;
  std::string confFolder;
  std::string confFile;
  std::string userpath;
  IniSection defaultCfg;
  IniSection userCfg;

  // Finds the folders and reads both files. Throws StartupError (message and exit status
  // for the entry point to print) when the program cannot start.
  void init(const StartupInfo& start);
  // Re-reads the user file (created empty when missing) and rebuilds the merged view.
  void load();
  // Writes userCfg to confFile atomically.
  void write();

  // The merged view.
  const IniSection& merged() const { return merged_; }
  // The section of the merged view; throws LookupError when missing.
  const IniSection& operator[](const std::string& section) const;
  // A value of the merged view, or nullopt.
  std::optional<std::string> get(const std::string& section, const std::string& key) const;

 private:
  IniSection merged_;
};

// A failure that stops the program at start-up.
class StartupError : public std::runtime_error {
 public:
  StartupError(const std::string& text, int status = 1) : std::runtime_error(text), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The process's one configuration.
Conf& conf();

}  // namespace corekit
