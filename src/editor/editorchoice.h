#pragma once
// Which editor the repeater editor opens, and whether it runs in Ondix's terminal.
#include <functional>
#include <optional>
#include <string>

#include "corekit/controlpad.h"

namespace ondix {

// Whose naming rules apply: Windows (Notepad, WordPad as write.exe, ".exe" appended) or
// POSIX (the usual editor variables, then nano or vi).
enum class EditorRules { Windows, Posix };

// What the choice looks at.
struct EditorSources {
  std::optional<std::string> editor;          // `editor` in [Global]
  std::optional<std::string> editorTerminal;  // `editorTerminal` in [Global]: "yes" or "no"
  std::optional<std::string> visual;          // $VISUAL (POSIX rules only)
  std::optional<std::string> editorVariable;  // $EDITOR (POSIX rules only)
  // Whether a program of this name is found on PATH, or names a program file where it
  // holds a folder.
  std::function<bool(const std::string&)> onPath;
};

// The editor and how it shares the console. The value may be a command line with
// arguments ("code --wait"), as git, crontab and less take it. Windows: `editor`, else
// "notepad.exe"; a value with a blank or '"' that names no program as a whole is split by
// the Windows command-line rules into the program and its first arguments; a plain
// "wordpad" (any extension, any letter case, no folder) becomes "write.exe"; a program
// without extension gets ".exe". POSIX: `editor`, else $VISUAL, else $EDITOR (empty ones
// count as unset), else the first of nano and vi found on PATH; a value that names a
// program as a whole or holds no blank or shell metacharacter is the program, any other
// runs as `/bin/sh -c '<value> "$@"' sh FILE`. The mode is `editorTerminal` ("yes":
// Terminal, "no": Windowed, letter case ignored), by default Terminal under POSIX rules
// and Windowed under Windows rules. Throws ValueError for another `editorTerminal` value
// or a Windows value that names no program, and LookupError when no editor is found.
corekit::EditorCommand chooseEditor(const EditorSources& sources, EditorRules rules);

// Where this system's choice looks: the configuration's [Global] section, and on POSIX
// the environment and PATH.
EditorSources systemEditorSources();
// The choice for this system by its own rules (editorchoice-posix.cpp, -win32.cpp).
corekit::EditorCommand chooseEditor();

// The configuration's section and keys of the choice.
inline constexpr const char* kEditorKey = "editor";
inline constexpr const char* kEditorTerminalKey = "editorTerminal";

}  // namespace ondix
