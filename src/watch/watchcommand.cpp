/*
 * Runs the commands watch and autostart. Both turn their argument into the full path of an
 * existing file; watch then takes the file's lock, builds a SystemWorld and runs the loop over it
 * until a stop, while autostart registers, removes or describes the start at logon. In do_watch
 * the order of the locals matters: they are destroyed in reverse, so the sink goes before the
 * world it reports to, and the lock goes last.
 */
#include "watch/watchcommand.h"

#include <filesystem>

#include "commands/repeatershell.h"
#include "corekit/cmdline.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "platform/console.h"
#include "platform/devicewatch.h"
#include "platform/stoprequest.h"
#include "platform/system.h"
#include "repeaters/delaybound.h"
#include "repeaters/repeatersays.h"
#include "watch/autostart.h"
#include "watch/systemworld.h"
#include "watch/watchlock.h"
#include "watch/watchloop.h"

namespace ondix {

// The times and rules told here are set elsewhere, such as the 10 s that is also OverBound's
// default hold, so a change there has to be made in this text too.
const char* const kWatchHelp =
    "Keep the repeaters of a file running: watch FILE\n"
    "FILE holds repeater lines as the editor shows them (see \"help edit\"): one launch "
    "text a line, \"name: \" in front or \" :name\" at the end, \"!\" in front for a "
    "repeater kept stopped; lines beginning with \";\" or \"#\" and blank lines are "
    "ignored.\n"
    "At start the lines whose repeaters are not loaded are launched. Then, until Ctrl+C "
    "or SIGTERM (or the console closes):\n"
    "- a repeater of the file that is gone is relaunched as soon as its devices exist; an "
    "absent device is waited for, and the repeater relaunched when it returns;\n"
    "- a repeater that stays Frozen for 5 s is closed and relaunched;\n"
    "- a repeater whose delay stays over its bound (--delay-bound on its line, else "
    "DelayBoundMs) for 10 s is closed and relaunched, and backed off when it is over again "
    "within 2 minutes; the delay of a SoX repeater between two devices includes the sound "
    "that piles up inside SoX while its source's clock runs faster than its "
    "destination's, which watch measures by following the clocks of both devices;\n"
    "- a launch that keeps failing is tried again after a pause that doubles up to a "
    "minute;\n"
    "- when FILE changes, the repeaters of lines taken out are closed and new lines "
    "launched. Repeaters that are not in FILE are left alone.\n"
    "Each event is one line with the time. Ending watch leaves the repeaters running.\n"
    "One watcher a file: a second watch of the same file (by the same user) refuses, "
    "naming the process that watches it.";

const char* const kAutostartHelp =
    "Start \"watch FILE\" at logon: autostart FILE\n"
    "autostart off: remove that registration; autostart: say what is registered.\n"
    "Linux: a systemd user service (~/.config/systemd/user/ondix-watch.service), enabled "
    "with systemctl --user; without systemd, an XDG autostart entry "
    "(~/.config/autostart/ondix-watch.desktop). Windows: the Task Scheduler task "
    "\"Ondix watch\", 15 s after the user's logon, without a time limit and also on "
    "battery. The registration names this program's full path and FILE's full path.";

namespace watch {

std::string pathArgument(const std::string& args) {
  std::string path = corekit::strip(args);
  // Quotes go only as a pair around the whole text; the size check keeps a lone quote from
  // counting as both ends.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
    path = path.substr(1, path.size() - 2);
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    // The backslash is dropped and the next turn adds the quote, so a\"b becomes a"b. Other
    // backslashes stay, which keeps C:\dir\f whole.
    if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '"') continue;
    out += path[i];
  }
  return out;
}

namespace {

std::string fullPath(const std::string& path) {
  std::error_code ec;
  auto full = std::filesystem::absolute(platform::toPath(path), ec);
  if (ec) throw corekit::IOError("Cannot find the full path of " + path + ": " + ec.message());
  // Works on the text alone, so "a/../f" and "f" give the same path and thus the same lock name.
  // Links are not resolved.
  return platform::fromPath(full.lexically_normal());
}

// The file to watch or register, which must exist and be a file.
std::string existingFile(const std::string& args, const char* usage) {
  std::string path = pathArgument(args);
  if (path.empty()) throw corekit::CommandError(usage);
  std::string full = fullPath(path);
  std::error_code ec;
  // With the error code a path that cannot be looked at reads as "not a file" instead of throwing
  // a filesystem error. A folder is refused as well.
  if (!std::filesystem::is_regular_file(platform::toPath(full), ec))
    throw corekit::IOError("No such file: " + full);
  return full;
}

}  // namespace
}  // namespace watch

corekit::CommandResult do_watch(RepeaterShell& cmd, const std::string& args) {
  std::string file = watch::existingFile(args, "Name the file to watch: watch FILE");
  configuredDelayBound();  // a bad bound is refused before watching begins
  // Taken before anything is launched or reported, so a second watch of the file ends here by an
  // exception. It is held until the function returns or throws.
  watch::WatchLock lock(corekit::conf().confFolder, file);
  platform::StopRequestScope stops;
  // An interrupt left from before the command would otherwise end the new watch at once.
  platform::clearInterrupt();
  watch::SystemWorld world(cmd, file);
  world.report(
      "watching " + file + " (devices: " +
      (world.notice() == platform::DeviceNotice::Notifications ? "notifications" : "polled") +
      "); Ctrl+C ends watching, the repeaters keep running");
  // The repeaters' own words (why a launch failed, a running one's complaint) are events
  // too.
  RepeaterSaysSink says([&world](const std::string& who, const std::string& line) {
    world.report(who + ": " + line);
  });
  watch::WatchLoop loop(world);
  try {
    loop.run();
  } catch (const corekit::KeyboardInterrupt&) {
    // Ctrl+C in the middle of a step (a launch, a close) ends watching as it does between
    // steps.
  }
  // The interrupt that ended the loop is used up here, so it does not carry over into what the
  // shell does next.
  platform::clearInterrupt();
  world.report("stopped watching " + file + "; the repeaters keep running");
  return {};
}

corekit::CommandResult do_autostart(RepeaterShell&, const std::string& args) {
  std::string word = corekit::strip(args);
  std::vector<std::string> said;
  if (word.empty()) {
    said = watch::describeAutostart();
  } else if (word == "off") {
    said = watch::removeAutostart();
  } else {
    watch::Registration r;
    // The full path is registered, so the start at logon does not depend on the folder the command
    // was given in.
    r.file = watch::existingFile(args, "Name the file to watch: autostart FILE");
    r.program = platform::executablePath();
    // Checked before registering, since an entry without a program could start nothing.
    if (r.program.empty()) throw corekit::IOError("Cannot tell this program's full path");
    said = watch::registerAutostart(r);
  }
  // Unwrapped: the paths stay whole, to be copied.
  for (const auto& line : said) corekit::safePrint(line);
  return {};
}

}  // namespace ondix
