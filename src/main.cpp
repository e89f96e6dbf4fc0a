// The entry point: configuration, process set-up, then the interpreter.
#include <clocale>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "appinfo.h"
#include "corekit/conf.h"
#include "corekit/console_terminal.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/scriptcommand.h"
#include "corekit/terminal.h"
#include "ondixcmd.h"
#include "platform/console.h"
#include "platform/system.h"
#include "repeaterkinds.h"

namespace {

// The one argument that asks for the command-line help or the revision, else nullopt.
enum class InfoOption { Help, Version };
// The program's own name is args[0], so a lone option makes two entries. With a further word, as
// in "--help x", the result is nullopt and the words go to the interpreter.
std::optional<InfoOption> infoOption(const std::vector<std::string>& args) {
  if (args.size() != 2) return std::nullopt;
  if (args[1] == "--help") return InfoOption::Help;
  if (args[1] == "--version") return InfoOption::Version;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  corekit::Conf& conf = corekit::conf();
  const std::vector<std::string> args = platform::programArguments(argc, argv);
  const std::optional<InfoOption> option = infoOption(args);
  if (option == InfoOption::Version) {
    // Needs no configuration: it answers even where the defaults file is missing.
    std::cout << ondix::kProgramName << " revision " << ondix::kVersion << std::endl;
    return 0;
  }
  try {
    conf.init({args.empty() ? "" : args[0], platform::executablePath()});
    platform::useReadableTimeZone();
    // The empty name takes the locale from the environment. A null result leaves the previous
    // locale in force, so the program warns and carries on.
    if (!std::setlocale(LC_ALL, ""))
      corekit::msg("Warning, locale setup failed: unsupported locale setting");
    platform::initConsole();
    corekit::setDefaultTerminal(&corekit::consoleTerminal());
    conf.name = ondix::kProgramName;
    conf.version = ondix::kVersion;
    ondix::registerRepeaterKinds();
    ondix::OndixCmd cmd(conf);
    corekit::allowScript(cmd);
    // Help is answered only after the set-up above, since it prints through the terminal and runs
    // the interpreter's own help command.
    if (option == InfoOption::Help) {
      corekit::terminal().out() << ondix::kCommandLineUse << std::flush;
      cmd.onecmd("help");
      return 0;
    }
    // Drops the program name. With no arguments at all the offset is 0, because begin() + 1 would
    // pass the end of an empty vector.
    return cmd.run(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
  } catch (const corekit::StartupError& e) {
    std::cerr << e.what() << std::endl;
    return e.status();
  } catch (const corekit::ExitRequest& e) {
    // A request to exit carries its status and prints nothing, unlike a failed start.
    return e.status();
  }
}
