#include "editor/editorchoice.h"

#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/mycmd.h"
#include "platform/process.h"
#include "platform/system.h"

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

std::string windowsEditor(const EditorSources& sources) {
  std::string program = given(sources.editor).value_or("notepad.exe");
  if (fileNameStart(program) == 0) {
    std::string ext = extensionOf(program);
    std::string stem = program.substr(0, program.size() - ext.size());
    if (corekit::casefold(stem) == "wordpad") program = "write.exe";
  }
  if (extensionOf(program).empty()) program += ".exe";
  return program;
}

std::string posixEditor(const EditorSources& sources) {
  for (const auto& value : {sources.editor, sources.visual, sources.editorVariable})
    if (auto program = given(value)) return *program;
  for (const char* fallback : {"nano", "vi"})
    if (sources.onPath && sources.onPath(fallback)) return fallback;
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
  corekit::EditorCommand command;
  command.program = rules == EditorRules::Windows ? windowsEditor(sources) : posixEditor(sources);
  command.mode = modeOf(sources, rules);
  return command;
}

EditorSources systemEditorSources() {
  const corekit::Conf& conf = corekit::conf();
  EditorSources sources;
  sources.editor = conf.get(corekit::MyCmd::GlobalSect, kEditorKey);
  sources.editorTerminal = conf.get(corekit::MyCmd::GlobalSect, kEditorTerminalKey);
  sources.visual = platform::getEnv("VISUAL");
  sources.editorVariable = platform::getEnv("EDITOR");
  sources.onPath = [](const std::string& name) { return !platform::findOnPath(name).empty(); };
  return sources;
}

}  // namespace ondix
