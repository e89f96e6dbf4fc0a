#include "editor/editorchoice.h"

#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/commandshell.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/wincmdline.h"

namespace ondix {

namespace {

// The value, trimmed, or nullopt when it is absent or empty.
std::optional<std::string> given(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = corekit::strip(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

// Where the file name of a path begins (after its last folder separator).
size_t fileNameStart(const std::string& path) {
  size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The file name's extension with its dot, or "" ("a.b" has ".b"; ".profile" has none).
std::string extensionOf(const std::string& path) {
  std::string name = path.substr(fileNameStart(path));
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot);
}

// The program of a Windows command line with the naming rules applied: a plain
// "wordpad" (any extension, any letter case, no folder) becomes "write.exe"; a name
// without extension gets ".exe".
std::string windowsProgram(std::string program) {
  if (fileNameStart(program) == 0) {
    std::string ext = extensionOf(program);
    std::string stem = program.substr(0, program.size() - ext.size());
    if (corekit::casefold(stem) == "wordpad") program = "write.exe";
  }
  if (extensionOf(program).empty()) program += ".exe";
  return program;
}

bool namesAProgram(const EditorSources& sources, const std::string& value) {
  return sources.onPath && sources.onPath(value);
}

// The value as the program, or read as a command line by the Windows rules when it holds
// a blank or a quote and does not name a program as a whole.
corekit::EditorCommand windowsEditor(const EditorSources& sources) {
  corekit::EditorCommand command;
  command.program = given(sources.editor).value_or("notepad.exe");
  if (command.program.find_first_of(" \t\"") != std::string::npos &&
      !namesAProgram(sources, command.program)) {
    std::vector<std::string> words = platform::splitWindowsCommandLine(command.program);
    if (words.empty() || words.front().empty())
      throw corekit::ValueError("editor in section [Global] names no program: " + command.program);
    command.program = words.front();
    command.args.assign(words.begin() + 1, words.end());
  }
  command.program = windowsProgram(command.program);
  return command;
}

// The shell that runs an editor value that is a command line.
constexpr const char* kShell = "/bin/sh";

// What makes a value a shell command line rather than a program's name (git's rule).
constexpr const char* kShellSpecial = "|&;<>()$`\\\"' \t\n*?[#~=%";

// The first editor value given, run as it is when it names a program as a whole or holds
// nothing the shell would read; otherwise as a shell command line, the file passed as a
// positional parameter so that its name is never read by the shell.
corekit::EditorCommand posixEditor(const EditorSources& sources) {
  for (const auto& value : {sources.editor, sources.visual, sources.editorVariable}) {
    std::optional<std::string> program = given(value);
    if (!program) continue;
    corekit::EditorCommand command;
    if (program->find_first_of(kShellSpecial) == std::string::npos ||
        namesAProgram(sources, *program)) {
      command.program = *program;
    } else {
      command.program = kShell;
      command.args = {"-c", *program + " \"$@\"", "sh"};
    }
    return command;
  }
  for (const char* fallback : {"nano", "vi"})
    if (sources.onPath && sources.onPath(fallback)) return {fallback};
  throw corekit::LookupError(
      "No editor found: set editor in section [Global] of the user file, or VISUAL or "
      "EDITOR, or install nano or vi");
}

corekit::EditorMode modeOf(const EditorSources& sources, EditorRules rules) {
  auto setting = given(sources.editorTerminal);
  if (!setting)
    return rules == EditorRules::Posix ? corekit::EditorMode::Terminal
                                       : corekit::EditorMode::Windowed;
  std::string folded = corekit::casefold(*setting);
  if (folded == "yes") return corekit::EditorMode::Terminal;
  if (folded == "no") return corekit::EditorMode::Windowed;
  throw corekit::ValueError("editorTerminal in section [Global] must be yes or no, not '" +
                            *setting + "'");
}

}  // namespace

corekit::EditorCommand chooseEditor(const EditorSources& sources, EditorRules rules) {
  corekit::EditorCommand command =
      rules == EditorRules::Windows ? windowsEditor(sources) : posixEditor(sources);
  command.mode = modeOf(sources, rules);
  return command;
}

EditorSources systemEditorSources() {
  const corekit::Conf& conf = corekit::conf();
  EditorSources sources;
  sources.editor = conf.get(corekit::CommandShell::GlobalSect, kEditorKey);
  sources.editorTerminal = conf.get(corekit::CommandShell::GlobalSect, kEditorTerminalKey);
  sources.visual = platform::getEnv("VISUAL");
  sources.editorVariable = platform::getEnv("EDITOR");
  sources.onPath = [](const std::string& name) { return !platform::findOnPath(name).empty(); };
  return sources;
}

}  // namespace ondix
