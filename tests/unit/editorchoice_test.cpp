/*
 * Checks how an editor's program, arguments and window mode are chosen from the configured value,
 * the environment and the programs that can be found. Each test fills an EditorSources by hand,
 * calls chooseEditor under Windows or Posix rules and looks at the resulting EditorCommand or the
 * exception. The rules are an argument, so both sets can be tested on one platform, and no editor
 * is started.
 */
#include "editor/editorchoice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "corekit/errors.h"

namespace {

using corekit::EditorMode;
using ondix::EditorRules;
using ondix::EditorSources;

std::optional<std::string> none = std::nullopt;

// A bare wordpad, whatever its case and with or without .exe or .com, turns into write.exe, while
// other values without an extension gain .exe. Unset and blank values fall back to notepad.exe.
TEST(EditorChoice, WindowsRules) {
  struct Case {
    std::optional<std::string> configured;
    std::string program;
  };
  for (const Case& c : std::vector<Case>{
           {none, "notepad.exe"},
           {"", "notepad.exe"},
           {"  ", "notepad.exe"},
           {"wordpad", "write.exe"},
           {"WordPad.EXE", "write.exe"},
           {"wordpad.com", "write.exe"},
           {"C:\\Tools\\wordpad.exe", "C:\\Tools\\wordpad.exe"},  // a folder in front
           {"notepad++", "notepad++.exe"},
           {"C:\\Program Files\\Notepad++\\notepad++",
            "C:\\Program Files\\Notepad++\\notepad++.exe"},
           {"C:\\Tools.d\\ed", "C:\\Tools.d\\ed.exe"},  // a dot in a folder is no extension
           {"gvim.bat", "gvim.bat"},
           {"write", "write.exe"},
       }) {
    EditorSources s;
    s.editor = c.configured;
    s.visual = "vim";  // the environment plays no part on Windows
    s.onPath = [](const std::string&) { return true; };
    corekit::EditorCommand e = ondix::chooseEditor(s, EditorRules::Windows);
    EXPECT_EQ(e.program, c.program) << c.configured.value_or("<none>");
    EXPECT_EQ(e.mode, EditorMode::Windowed);
  }
}

// The configured value comes first, then visual, then editorVariable, and last nano before vi if
// onPath finds them. A value that is set need not be found: gedit is chosen although only nano is
// on the path.
TEST(EditorChoice, PosixRules) {
  struct Case {
    std::optional<std::string> configured, visual, editor;
    std::set<std::string> onPath;
    std::string program;
  };
  for (const Case& c : std::vector<Case>{
           {"gedit", "vim", "emacs", {"nano"}, "gedit"},
           {none, "vim", "emacs", {"nano"}, "vim"},
           {"", "", "emacs", {"nano"}, "emacs"},  // empty values count as unset
           {none, none, none, {"nano", "vi"}, "nano"},
           {none, none, none, {"vi"}, "vi"},
           {none, none, " ", {"vi"}, "vi"},
           {"wordpad", none, none, {}, "wordpad"},  // no Windows naming rules
       }) {
    EditorSources s;
    s.editor = c.configured;
    s.visual = c.visual;
    s.editorVariable = c.editor;
    // The lambda holds c by reference, which works because s ends with each pass of the loop,
    // before c does.
    s.onPath = [&](const std::string& name) { return c.onPath.count(name) > 0; };
    corekit::EditorCommand e = ondix::chooseEditor(s, EditorRules::Posix);
    EXPECT_EQ(e.program, c.program) << c.program;
    EXPECT_EQ(e.mode, EditorMode::Terminal);
  }
  // With no value set and neither fallback found there is nothing to run, so the choice fails and
  // gives no empty program.
  EditorSources nothing;
  nothing.onPath = [](const std::string&) { return false; };
  EXPECT_THROW(ondix::chooseEditor(nothing, EditorRules::Posix), corekit::LookupError);
}

// A value with arguments is a command line, as git, crontab and less read it; a program
// whose name or path holds blanks still runs as it is.
TEST(EditorChoice, CommandLines) {
  using Words = std::vector<std::string>;
  struct Case {
    EditorRules rules;
    std::string value;
    std::set<std::string> programs;  // what onPath finds
    std::string program;
    // On Posix, sh -c takes the word after its script as $0, so the final "sh" fills that place
    // and words appended later become "$@". With a.txt appended, the first row runs code --wait
    // a.txt.
    Words args;
  };
  for (const Case& c : std::vector<Case>{
           {EditorRules::Posix,
            "code --wait",
            {"code"},
            "/bin/sh",
            {"-c", "code --wait \"$@\"", "sh"}},
           {EditorRules::Posix,
            "emacsclient -t",
            {},
            "/bin/sh",
            {"-c", "emacsclient -t \"$@\"", "sh"}},
           {EditorRules::Posix, "vim -u NONE", {}, "/bin/sh", {"-c", "vim -u NONE \"$@\"", "sh"}},
           {EditorRules::Posix, "~/bin/ed", {}, "/bin/sh", {"-c", "~/bin/ed \"$@\"", "sh"}},
           {EditorRules::Posix,
            "/opt/my editor/ed",
            {"/opt/my editor/ed"},
            "/opt/my editor/ed",
            {}},
           {EditorRules::Posix,
            "/opt/my editor/ed",
            {},
            "/bin/sh",
            {"-c", "/opt/my editor/ed \"$@\"", "sh"}},
           {EditorRules::Posix, "/usr/bin/nano", {}, "/usr/bin/nano", {}},
           {EditorRules::Windows,
            "\"C:\\Program Files\\Notepad++\\notepad++.exe\" -multiInst",
            {},
            "C:\\Program Files\\Notepad++\\notepad++.exe",
            {"-multiInst"}},
           {EditorRules::Windows,
            "notepad++ -multiInst -nosession",
            {},
            "notepad++.exe",
            {"-multiInst", "-nosession"}},
           {EditorRules::Windows, "wordpad \"a b\"", {}, "write.exe", {"a b"}},
           {EditorRules::Windows,
            "C:\\My Tools\\ed.exe",
            {"C:\\My Tools\\ed.exe"},
            "C:\\My Tools\\ed.exe",
            {}},
           {EditorRules::Windows,
            "C:\\My Tools\\ed",
            {"C:\\My Tools\\ed"},
            "C:\\My Tools\\ed.exe",
            {}},
       }) {
    EditorSources s;
    (c.rules == EditorRules::Posix ? s.editorVariable : s.editor) = c.value;
    // This answer decides the rows with blanks in a path: if /opt/my editor/ed is found it runs
    // directly without arguments, otherwise the whole value goes to the shell, which splits it at
    // the blank.
    s.onPath = [&](const std::string& name) { return c.programs.count(name) > 0; };
    corekit::EditorCommand e = ondix::chooseEditor(s, c.rules);
    EXPECT_EQ(e.program, c.program) << c.value;
    EXPECT_EQ(e.args, c.args) << c.value;
  }
  // An empty pair of quotes gives an empty program name, which is an error with or without
  // arguments after it, unlike a blank value, which means notepad.exe.
  for (const char* bad : {"\"\"", "\"\" -x"}) {
    EditorSources s;
    s.editor = bad;
    EXPECT_THROW(ondix::chooseEditor(s, EditorRules::Windows), corekit::ValueError) << bad;
  }
}

// Without a setting the rules decide the mode, and yes or no overrides them in either direction.
// Case and surrounding blanks are ignored, so " NO " counts as no.
TEST(EditorChoice, TerminalSetting) {
  struct Case {
    std::optional<std::string> setting;
    EditorRules rules;
    EditorMode mode;
  };
  for (const Case& c : std::vector<Case>{
           {none, EditorRules::Posix, EditorMode::Terminal},
           {none, EditorRules::Windows, EditorMode::Windowed},
           {"no", EditorRules::Posix, EditorMode::Windowed},
           {" NO ", EditorRules::Posix, EditorMode::Windowed},
           {"yes", EditorRules::Windows, EditorMode::Terminal},
           {"Yes", EditorRules::Posix, EditorMode::Terminal},
           {"", EditorRules::Windows, EditorMode::Windowed},
       }) {
    EditorSources s;
    s.editor = "ed";
    s.editorTerminal = c.setting;
    EXPECT_EQ(ondix::chooseEditor(s, c.rules).mode, c.mode) << c.setting.value_or("<none>");
  }
  // Other words for true or false are refused with a ValueError and do not fall back to the mode
  // of the rules.
  for (const char* bad : {"true", "1", "maybe"}) {
    EditorSources s;
    s.editor = "ed";
    s.editorTerminal = bad;
    EXPECT_THROW(ondix::chooseEditor(s, EditorRules::Posix), corekit::ValueError) << bad;
  }
}

}  // namespace
