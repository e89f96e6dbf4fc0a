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
    s.onPath = [&](const std::string& name) { return c.onPath.count(name) > 0; };
    corekit::EditorCommand e = ondix::chooseEditor(s, EditorRules::Posix);
    EXPECT_EQ(e.program, c.program) << c.program;
    EXPECT_EQ(e.mode, EditorMode::Terminal);
  }
  EditorSources nothing;
  nothing.onPath = [](const std::string&) { return false; };
  EXPECT_THROW(ondix::chooseEditor(nothing, EditorRules::Posix), corekit::LookupError);
}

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
  for (const char* bad : {"true", "1", "maybe"}) {
    EditorSources s;
    s.editor = "ed";
    s.editorTerminal = bad;
    EXPECT_THROW(ondix::chooseEditor(s, EditorRules::Posix), corekit::ValueError) << bad;
  }
}

}  // namespace
