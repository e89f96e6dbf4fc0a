// Finding the program's folder and the user file, reading and merging both files.
#include "corekit/conf.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#include "corekit/errors.h"
#include "corekit/terminal.h"
#include "platform/filecontent.h"
#include "platform/filelock.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace corekit {

namespace {

std::string join(const std::string& folder, const std::string& name) {
  return platform::fromPath(platform::toPath(folder) / platform::toPath(name));
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(platform::toPath(path), ec);
}

// The executable's path: a start by bare name takes the system's report; a symbolic
// link is followed one level.
fs::path executable(const StartupInfo& start) {
  fs::path exe = platform::toPath(start.argv0);
  if (!exe.has_parent_path()) {
    if (!start.systemExe.empty()) {
      exe = platform::toPath(start.systemExe);
    } else {
      if (!exe.has_extension()) exe += ".exe";
      std::error_code ec;
      exe = fs::current_path(ec) / exe;
      if (ec || !fs::exists(exe, ec))
        throw StartupError("Run with full path; unable to find myself");
      return exe;
    }
  }
  if (auto target = platform::readLink(platform::fromPath(exe))) {
    // A relative target is relative to the link's own folder.
    fs::path t = platform::toPath(*target);
    exe = t.is_relative() && exe.has_parent_path() ? exe.parent_path() / t : t;
  }
  return exe;
}

// The reader's reason without the path it starts with.
std::string reasonFor(const std::string& path, const std::exception& e) {
  std::string text = e.what();
  if (text.compare(0, path.size(), path) == 0 && text.size() > path.size() + 1 &&
      (text[path.size()] == ':' || text[path.size()] == ','))
    text.erase(0, path.size() + 2);
  return text;
}

IniSection readOrStop(const std::string& path) {
  try {
    return readIniFile(path);
  } catch (const Error& e) {
    throw StartupError("Unable to read " + path + ": " + reasonFor(path, e));
  }
}

}  // namespace

void Conf::init(const StartupInfo& start) {
  const fs::path exe = executable(start);
  appFolder = platform::fromPath(exe.parent_path());
  if (appFolder.empty()) appFolder = ".";
  appName = platform::fromPath(exe.stem());
  appNamePrint = appName;
  if (!appNamePrint.empty() && appNamePrint[0] >= 'a' && appNamePrint[0] <= 'z')
    appNamePrint[0] = static_cast<char>(appNamePrint[0] - 'a' + 'A');
  confName = appName + confExt;
  userpath.clear();

  confFolder = appFolder;
  if (!exists(join(appFolder, confName))) {
    if (auto base = platform::perUserBaseFolder()) {
      userpath = join(*base, appName);
      std::error_code ec;
      if (!fs::is_directory(platform::toPath(userpath), ec)) {
        terminal().err() << "Creating folder for " << appNamePrint << " user files: " << userpath
                         << std::endl;
        // The base itself may be missing where it is a conventional folder (~/.config).
        fs::create_directories(platform::toPath(userpath), ec);
        if (ec) throw StartupError("Unable to create folder " + userpath + ": " + ec.message());
      }
      confFolder = userpath;
    }
  }
  confFile = join(confFolder, confName);

  defaultCfg = readOrStop(join(appFolder, appName + "_defaults" + confExt));
  load();
}

void Conf::load() {
  IniSection user;
  std::error_code ec;
  // Only a file known to be missing is created; any doubt goes to the reader, which tells.
  if (fs::exists(platform::toPath(confFile), ec) || ec) {
    user = readOrStop(confFile);
  } else {
    errno = 0;
    // Appending never empties a file that another process has put there meanwhile.
    std::ofstream created(platform::toPath(confFile), std::ios::binary | std::ios::app);
    if (!created) {
      int e = errno;
      throw StartupError("Unable to create " + confFile + ": " +
                         (e ? std::generic_category().message(e) : "cannot create the file"));
    }
  }
  IniSection merged = defaultCfg;
  merged.merge(user);
  userCfg = std::move(user);
  merged_ = std::move(merged);
}

void Conf::changeUserFile(const std::function<void(IniSection&)>& change) {
  std::optional<platform::FileLock> lock;
  try {
    lock.emplace(lockFile(), lockPatience, checkInterrupt);
  } catch (const IOError& e) {
    throw IOError("Unable to change " + confFile + ": " + e.what());
  }
  // A writer killed before its rename left its temporary file; under the lock none is
  // being written now.
  platform::removeLeftoverTempFiles(confFile);
  load();
  IniSection changed = userCfg;
  change(changed);
  if (!(changed == userCfg)) writeIniFile(confFile, changed);
  load();
}

std::string Conf::lockFile() const { return platform::linkTarget(confFile) + ".lock"; }

const IniSection& Conf::operator[](const std::string& section) const {
  if (const IniSection* s = merged_.section(section)) return *s;
  throw LookupError("No section: " + section);
}

std::optional<std::string> Conf::get(const std::string& section, const std::string& key) const {
  const IniSection* s = merged_.section(section);
  return s ? s->value(key) : std::nullopt;
}

Conf& conf() {
  static Conf instance;
  return instance;
}

}  // namespace corekit
