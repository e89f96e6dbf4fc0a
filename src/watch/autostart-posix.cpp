// Logon start on Linux: the unit ondix-watch.service in the user's systemd folder, enabled
// through `systemctl --user` when a user manager answers, else by the link that enabling
// makes; where systemd is absent, the XDG autostart entry ondix-watch.desktop.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "failures/failures.h"
#include "platform/process.h"
#include "platform/system.h"
#include "watch/autostart.h"

namespace ondix::watch {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnitName = "ondix-watch.service";
constexpr const char* kDesktopName = "ondix-watch.desktop";

// An empty or relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and `.config` under HOME
// is used instead.
fs::path configHome() {
  auto xdg = platform::getEnv("XDG_CONFIG_HOME");
  if (xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) return *xdg;
  auto home = platform::getEnv("HOME");
  if (!home || home->empty())
    throw failures::IOError("Cannot find the user's configuration folder: HOME is not set");
  return fs::path(*home) / ".config";
}

fs::path unitFolder() { return configHome() / "systemd" / "user"; }
fs::path unitPath() { return unitFolder() / kUnitName; }
// systemd's own place for the link, because the unit's [Install] section names default.target.
// describeAutostart takes its presence as "enabled".
fs::path wantsLink() { return unitFolder() / "default.target.wants" / kUnitName; }
fs::path desktopPath() { return configHome() / "autostart" / kDesktopName; }

// Empty when PATH has no systemctl, which the callers take as a system without systemd.
std::string systemctl() { return platform::findOnPath("systemctl"); }

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome runSystemctl(const std::vector<std::string>& args) {
  platform::SpawnRequest request;
  request.program = systemctl();
  request.args = {"systemctl", "--user"};
  request.args.insert(request.args.end(), args.begin(), args.end());
  auto child = platform::spawnWithOutputPipe(request);
  // The output is read to its end before wait(): a child blocked on a full pipe would never exit,
  // and the wait would not return.
  Outcome o;
  while (auto line = child->readLine()) o.output += *line + "\n";
  o.status = child->wait();
  return o;
}

// A user manager runs and answers (not so in a container, or over ssh without lingering).
bool userManagerRuns() {
  if (systemctl().empty()) return false;
  try {
    // show-environment changes nothing but needs the manager's answer, so status 0 shows that one
    // is there. A systemctl that cannot be run counts as no manager.
    return runSystemctl({"show-environment"}).status == 0;
  } catch (const failures::Error&) {
    return false;
  }
}

// Writes to a neighbour named with ".new" and renames it over the target, so a failed write leaves
// the old file whole.
void writeFile(const fs::path& path, const std::string& text) {
  std::error_code ec;
  // The error is not looked at here: without the folder, opening the temporary file fails and is
  // reported below.
  fs::create_directories(path.parent_path(), ec);
  fs::path temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check because closing flushes the buffer, and a full disk may show only
    // then.
    out.close();
    if (!out) throw failures::IOError("Cannot write " + temporary.string());
  }
  fs::rename(temporary, path, ec);
  if (ec) throw failures::IOError("Cannot write " + path.string() + ": " + ec.message());
}

// A file that cannot be opened gives empty text, for which readRegistration returns nullopt.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A missing file gives false, not an error, so callers can report just what went. For a symbolic
// link, the link goes and its target stays.
bool removeFile(const fs::path& path) {
  std::error_code ec;
  bool removed = fs::remove(path, ec);
  if (ec) throw failures::IOError("Cannot remove " + path.string() + ": " + ec.message());
  return removed;
}

// Does not follow links, so a link whose unit file is gone still counts as present. Creating it
// again would fail with "file exists".
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

std::vector<std::string> registerAutostart(const Registration& r) {
  std::vector<std::string> said;
  if (systemctl().empty()) {
    writeFile(desktopPath(), desktopEntry(r));
    said.push_back("Wrote the autostart entry " + desktopPath().string() +
                   " (no systemd here): at logon it runs " + r.program + " watch " + r.file);
    return said;
  }
  writeFile(unitPath(), systemdUnit(r));
  said.push_back("Wrote the systemd user service " + unitPath().string());
  if (userManagerRuns()) {
    // Makes the running manager read the unit just written, in case it still holds an older text
    // of it.
    runSystemctl({"daemon-reload"});
    Outcome o = runSystemctl({"enable", kUnitName});
    if (o.status != 0)
      throw failures::IOError("systemctl --user enable " + std::string(kUnitName) +
                              " failed: " + o.output);
    said.push_back("Enabled it with systemctl --user: at logon it runs " + r.program + " watch " +
                   r.file);
  } else {
    std::error_code ec;
    fs::create_directories(wantsLink().parent_path(), ec);
    // The target is relative to the link's folder: from default.target.wants,
    // `../ondix-watch.service` is the unit one folder up. When the link exists already, ec still
    // holds the result of create_directories.
    if (!present(wantsLink())) fs::create_symlink(fs::path("..") / kUnitName, wantsLink(), ec);
    if (ec)
      throw failures::IOError("Cannot enable the service (" + wantsLink().string() +
                              "): " + ec.message());
    said.push_back("Enabled it for the next logon (no user manager answers now): it runs " +
                   r.program + " watch " + r.file);
  }
  // One registration at a time: an entry from a system without systemd goes.
  if (removeFile(desktopPath())) said.push_back("Removed " + desktopPath().string());
  return said;
}

std::vector<std::string> removeAutostart() {
  std::vector<std::string> said;
  // Disabling comes before the unit file is deleted, while systemctl can still read its [Install]
  // section. Without a manager, the removal of the link below does the same work by hand.
  if (present(unitPath()) && userManagerRuns()) {
    runSystemctl({"disable", kUnitName});
    said.push_back("Disabled " + std::string(kUnitName) + " with systemctl --user");
  }
  if (removeFile(wantsLink())) said.push_back("Removed " + wantsLink().string());
  if (removeFile(unitPath())) said.push_back("Removed " + unitPath().string());
  if (removeFile(desktopPath())) said.push_back("Removed " + desktopPath().string());
  // An empty list means that nothing was found. Otherwise the manager reloads after the files are
  // gone, so that it forgets the unit.
  if (said.empty())
    said.push_back("Nothing is registered to start at logon");
  else if (userManagerRuns())
    runSystemctl({"daemon-reload"});
  return said;
}

std::vector<std::string> describeAutostart() {
  std::vector<std::string> said;
  for (const fs::path& p : {unitPath(), desktopPath()}) {
    if (!present(p)) continue;
    // An entry from which no two paths can be read is still listed, marked as not written by
    // Ondix.
    auto r = readRegistration(readFile(p));
    std::string what = r ? r->program + " watch " + r->file : "(not written by Ondix)";
    std::string how = p == unitPath() ? (present(wantsLink()) ? "systemd user service, enabled"
                                                              : "systemd user service, not enabled")
                                      : "XDG autostart entry";
    said.push_back("At logon: " + what + " (" + how + ": " + p.string() + ")");
  }
  if (said.empty()) said.push_back("Nothing is registered to start at logon");
  return said;
}

}  // namespace ondix::watch
