// The VAC kind: finding Audio Repeater dialogs, launching the program, and the command
// that launches a repeater again.
#include <algorithm>
#include <cctype>

#include "corekit/argsplit.h"
#include "corekit/blanks.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "platform/wincmdline.h"
#include "repeaters/devicenames.h"
#include "repeaters/launchline.h"
#include "vac/vacoptions.h"
#include "vac/vacrepeater.h"

namespace ondix {

namespace {

constexpr const char* kDefaultFolder = "C:\\Program Files\\Virtual Audio Cable";

std::string lower(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // bytes outside ASCII can become where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trimmed(const std::string& text) { return std::string(corekit::trimBlanks(text)); }

// The options a launch sets itself, as list entries begin with them.
bool setByLaunch(const std::string& entry) {
  // The colon in a prefix keeps longer names apart: "/OutputPreFill:50" does not begin with
  // "/output:" and is kept. AutoStart is a flag written without a value, so its prefix has no
  // colon.
  std::string l = lower(entry);
  for (std::string_view prefix : {"/autostart", "/input:", "/output:", "/windowname:"})
    if (l.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

}  // namespace

CableNaming cableNamingOf(std::string_view type) {
  return type == "KS" ? CableNaming::VirtualCables : CableNaming::Lines;
}

std::string vacProgramPath(const std::string& folder, const std::string& rtype) {
  std::string program;
  if (rtype == "MME")
    program = "audiorepeater.exe";
  else if (rtype == "KS")
    program = "audiorepeater_ks.exe";
  else
    throw corekit::ValueError("Not a VAC repeater type: " + rtype + " (MME or KS)");
  // The default replaces an empty folder before path.back() is read, which needs at least one
  // character. "D:\VAC" and "D:\VAC\" both give "D:\VAC\audiorepeater.exe" for MME, and a trailing
  // forward slash is accepted as it is.
  std::string path = folder.empty() ? kDefaultFolder : folder;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path + program;
}

std::string vacLaunchText(const std::string& programPath, const VACOptions& opts) {
  // The default folder contains blanks; without the quotes the program path would fall apart into
  // several words.
  return "\"" + programPath + "\" " + opts.text();
}

std::string vacUserOptions(const std::string& commandLine) {
  std::vector<std::string> words = platform::splitWindowsCommandLine(commandLine);
  // The first word is the program's path. It does not begin with a slash, so VACOptions would
  // throw on it as an unsupported option.
  if (!words.empty()) words.erase(words.begin());
  // args() gives one unquoted word per entry, which setByLaunch can test by its beginning. The
  // kept words go through a second set because text() is what puts quotes back where a value needs
  // them. For a program followed by /Input:Mic /bufferms:50 /AutoStart the result is
  // "/BufferMs:50".
  std::vector<std::string> kept = VACOptions(words).args();
  std::erase_if(kept, setByLaunch);
  return VACOptions(kept).text();
}

std::size_t VACRepeaterKind::optionLength(const std::vector<std::string>& words, std::size_t at,
                                          std::size_t, std::size_t) const {
  // An option is exactly one word, since its value follows the colon inside it; 0 says that the
  // word is no option. The caller must pass an index within words.
  return words[at].starts_with('/') ? 1 : 0;
}

std::vector<std::string> VACRepeaterKind::canonicalOptions(std::vector<std::string> words) const {
  try {
    // Parsing merges repeats and settles order and letter case, so "/buffers:6 /bufferms:50" and
    // "/BufferMs:50 /Buffers:6" give the same list.
    return VACOptions(words).args();
  } catch (const corekit::Error&) {
    return words;  // an unsupported option: the launch says so
  }
}

std::string VACRepeaterKind::canonicalEndpoint(const std::string& type,
                                               const std::string& spec) const {
  auto reverse = [](const std::string& name) {
    return ondix::translateSpecialDeviceNames(name, Direction::Reverse);
  };
  // Shortened first, so that "Line 01 (...)" comes out as "l1" as "l01" does.
  return reverse(
      ondix::translateSpecialDeviceNames(reverse(spec), Direction::Forward, cableNamingOf(type)));
}

std::vector<RepeaterPtr> VACRepeaterKind::findAll() const {
  std::vector<RepeaterPtr> found;
  for (platform::WindowHandle window : desktop().topLevelWindows()) {
    // A repeater holds just the window handle and a reference to this kind, so wrapping a window
    // in order to test it is cheap. Because of that reference the kind must outlive the repeaters
    // it hands out.
    auto repeater = std::make_shared<VACRepeater>(*this, window);
    if (repeater->isValid()) found.push_back(std::move(repeater));
  }
  return found;
}

std::shared_ptr<VACRepeater> VACRepeaterKind::launch(const std::string& rtype,
                                                     const VACOptions& opts,
                                                     LaunchShown shown) const {
  // A missing VACPath becomes an empty folder, which vacProgramPath replaces by its default. A
  // wrong rtype throws there, before any process is started.
  std::string folder = corekit::conf().get("Global", "VACPath").value_or("");
  std::string commandLine = vacLaunchText(vacProgramPath(folder, rtype), opts);
  int pid = system_->startProgram(commandLine, shown == LaunchShown::Minimised
                                                   ? platform::StartWindow::MinimisedNoActivate
                                                   : platform::StartWindow::ProgramDefault);
  platform::Desktop& d = desktop();
  // The new process needs time to create its window, so the desktop is listed again on each round.
  // There is no pause after the last round: 3 searches make 2 pauses.
  for (int search = 1; search <= waits.windowSearches; ++search) {
    for (platform::WindowHandle window : d.topLevelWindows())
      // Besides its dialog, a program may have other top-level windows of its own, such
      // as the hidden input-method window of its GUI thread: only a dialog counts.
      if (d.processId(window) == pid && d.owner(window) == 0 &&
          d.className(window) == VACRepeater::kDialogClass) {
        // The window exists as soon as the program begins to make its dialog; its
        // controls and lists are complete once the program waits for input.
        system_->waitUntilIdle(pid, waits.startUpMs);
        return std::make_shared<VACRepeater>(*this, window);
      }
    if (search < waits.windowSearches) system_->pause(waits.searchPauseMs);
  }
  throw corekit::ValueError("Repeater not launched or window not found");
}

std::string VACRepeater::userCommand() const {
  int pid = processId();
  const std::string cannot = "Cannot read the command line of the VAC repeater" +
                             (name().empty() ? "" : " " + name()) + ": ";
  // The message differs for each way this can fail: no process, no command line given, or a blank
  // one.
  if (pid == 0) throw corekit::ValueError(cannot + "its window belongs to no process");
  std::optional<std::string> commandLine = kind_.system().commandLineOf(pid);
  if (!commandLine)
    throw corekit::ValueError(cannot + "the system does not give that of its process " +
                              std::to_string(pid));
  std::string text = trimmed(*commandLine);
  if (text.empty())
    throw corekit::ValueError(cannot + "its process " + std::to_string(pid) +
                              " has an empty command line");
  // The type, devices and name come from the live dialog, and just the remaining options from the
  // command line. launchLine selects the devices after the program has started, so the command
  // line need not name the ones in use.
  LaunchLine line;
  line.type = type();
  line.source = source();
  line.destination = destination();
  // vacUserOptions returns quoted text; splitting it yields the plain words that a LaunchLine
  // carries.
  line.options = corekit::splitArgs(vacUserOptions(text));
  line.name = name();
  return writeLaunchLine(line, NamePlace::End);
}

void registerVACRepeaterKind() {
  Repeater::registerClass(std::make_shared<VACRepeaterKind>(
      systemVACSystem(),
      platform::hasDesktopWindows() ? Availability::Here : Availability::NotHere));
}

}  // namespace ondix
