// The control pad with a real editor process: the stand-in editor of tests/fixtures follows
// a plan of saves, waits and endings while the pad watches its file.
#include "corekit/controlpad.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "corekit/errors.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/tempfile.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// The stand-in editor, from the build's fixtures (CTest names it); empty when unknown.
std::string fakeEditor() {
  const char* path = std::getenv("ONDIX_FAKE_EDITOR");
  if (!path || !*path) return {};
  std::string p = path;
#ifdef _WIN32
  // Under Wine the variable holds the build's Unix path: the Z: drive is the Unix root.
  if (p.front() == '/') {
    for (char& c : p)
      if (c == '/') c = '\\';
    p = "Z:" + p;
  }
#endif
  return fs::exists(fs::u8path(p)) ? p : std::string();
}

void setVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A line end as the pad writes it on this system (text mode).
#ifdef _WIN32
const std::string kEol = "\r\n";
#else
const std::string kEol = "\n";
#endif

// A folder of its own for one test's plan and the files the editor and the pad leave.
class PadFolder {
 public:
  PadFolder() {
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() / ("padtest-" +
                                        std::to_string(
#ifdef _WIN32
                                            _getpid()
#else
                                            getpid()
#endif
                                                ) +
                                        "-" + std::to_string(counter++));
    fs::create_directories(dir_);
  }
  ~PadFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A path inside the folder, as the editor's plan names it (forward slashes work on both).
  std::string at(const std::string& name) const { return (dir_ / name).generic_string(); }
  // Writes the plan and points the editor at it.
  void plan(const Lines& steps) const {
    std::ofstream out(dir_ / "plan.txt", std::ios::binary);
    for (const auto& s : steps) out << s << "\n";
    setVariable("ONDIX_FAKE_EDITOR_PLAN", at("plan.txt"));
  }
  bool has(const std::string& name) const { return fs::exists(dir_ / name); }
  // The start of the names of this test's pad files in the temporary folder.
  std::string padPrefix() const { return "ondix" + dir_.filename().string() + "-"; }
  // Pad files of this test left in the temporary folder.
  int leftPadFiles() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(fs::u8path(platform::tempFolder())))
      n += e.path().filename().string().starts_with(padPrefix());
    return n;
  }

 private:
  fs::path dir_;
};

// A pad that records its calls and, after each processed save, leaves "applied-N" in
// the folder, so that a plan can wait for the pad to have seen a save.
class EditorPad : public corekit::ControlPad {
 public:
  EditorPad(const std::string& text, const PadFolder& folder) : ControlPad(text), folder_(folder) {}
  void remove(const std::string& line) override { calls.push_back("remove " + line); }
  void add(const std::string& line) override {
    calls.push_back("add " + line);
    if (line.find('"') != std::string::npos && std::count(line.begin(), line.end(), '"') % 2)
      throw corekit::ValueError("No closing quotation");
  }
  void process(const Lines& removals, const Lines& adds) override {
    ControlPad::process(removals, adds);
    std::ofstream(folder_.at("applied-" + std::to_string(++saves)));
  }
  Lines calls, messages, failures;
  int saves = 0;

 protected:
  void message(const std::string& text) override { messages.push_back(text); }
  void reportFailure(std::exception_ptr e) override { failures.push_back(corekit::failureText(e)); }
  std::string fileNamePrefix() const override { return folder_.padPrefix(); }

 private:
  const PadFolder& folder_;
};

// Returns once no stand-in editor of this pad file runs: a step it has not taken by then,
// it never takes. (The limit only keeps a broken test from hanging.)
void awaitEditorsOf(const std::string& padPath) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!platform::findProcesses("editor", padPath).empty()) {
    if (std::chrono::steady_clock::now() > limit) {
      ADD_FAILURE() << "the editor of " << padPath << " still runs";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class ControlPadEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    editor = fakeEditor();
    if (editor.empty()) GTEST_SKIP() << "the stand-in editor is not built (ONDIX_FAKE_EDITOR)";
  }
  corekit::EditorCommand command(corekit::EditorMode mode = corekit::EditorMode::Windowed) const {
    return {editor, mode};
  }
  std::string editor;
  PadFolder folder;
};

}  // namespace

TEST_F(ControlPadEditor, WritesAPrivateFileAndDeletesItWhenTheEditorEnds) {
  folder.plan({"copy " + folder.at("initial.txt"), "wait 0.3", "exit 0"});
  EditorPad pad("Ger\xC3\xA4t l1\nb", folder);
  pad.open(command());
  std::string path = pad.path();
  EXPECT_TRUE(path.ends_with(".txt")) << path;
  EXPECT_EQ(fs::u8path(path).parent_path(), fs::u8path(platform::tempFolder()));
  ASSERT_TRUE(fs::exists(fs::u8path(path)));
#ifndef _WIN32
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  pad.watchAndWait();
  EXPECT_FALSE(fs::exists(fs::u8path(path)));
  EXPECT_EQ(pad.path(), "");
  // UTF-8 without byte-order mark, LF written as this system's text mode writes it.
  EXPECT_EQ(readBytes(folder.at("initial.txt")), "Ger\xC3\xA4t l1" + kEol + "b");
  EXPECT_TRUE(pad.calls.empty());
  EXPECT_TRUE(pad.failures.empty());
}

TEST_F(ControlPadEditor, AppliesEachSaveAgainstTheOneBefore) {
  folder.plan({"replace b\tx", "save lf", "wait-for " + folder.at("applied-1"),
               // a moved down: its removal is cancelled by its addition
               "set x\\nc\\na\\nd\\n", "save crlf", "wait-for " + folder.at("applied-2"),
               "exit 0"});
  EditorPad pad("a\nb\nc\n", folder);
  pad.open(command());
  pad.watchAndWait();
  EXPECT_EQ(pad.calls, (Lines{"remove b", "add x", "add d"}));
  EXPECT_EQ(pad.messages, Lines{"Removing duplicate 'a'"});
  EXPECT_EQ(pad.text(), "x\r\nc\r\na\r\nd\r\n\n");
  EXPECT_EQ(folder.leftPadFiles(), 0);
}

TEST_F(ControlPadEditor, ASaveThatKeepsSizeAndTimeIsNotSeen) {
  folder.plan({"replace ab\tcd", "save-same", "wait 1.2",
               // a later save is compared with the text before the unseen one
               "replace cd\tef", "save lf", "wait-for " + folder.at("applied-1"), "exit 0"});
  EditorPad pad("ab\n", folder);
  pad.open(command());
  pad.watchAndWait();
  EXPECT_EQ(pad.calls, (Lines{"remove ab", "add ef"}));
}

TEST_F(ControlPadEditor, ASaveJustBeforeTheEditorEndsIsApplied) {
  folder.plan({"wait 0.6", "replace b\tc", "save lf", "exit 0"});
  EditorPad pad("a\nb\n", folder);
  pad.open(command());
  pad.watchAndWait();
  EXPECT_EQ(pad.calls, (Lines{"remove b", "add c"}));
  EXPECT_EQ(pad.saves, 1);
}

TEST_F(ControlPadEditor, LineEndsAndEncodingsOfTheSameLinesChangeNothing) {
  Lines plan;
  for (const char* form : {"crlf", "cr", "bom-lf", "bom-crlf", "utf16", "lf"})
    plan.insert(plan.end(), {std::string("save ") + form, "wait 0.7"});
  plan.insert(plan.end(),
              {"replace b\tc", "save utf16", "wait-for " + folder.at("applied-1"), "exit 0"});
  folder.plan(plan);
  EditorPad pad("# Ger\xC3\xA4te\n\nGer\xC3\xA4t \xF0\x9F\x8E\xA7\nb\n", folder);
  pad.open(command());
  pad.watchAndWait();
  EXPECT_EQ(pad.calls, (Lines{"remove b", "add c"}));
  EXPECT_TRUE(pad.failures.empty()) << pad.failures.front();
}

TEST_F(ControlPadEditor, AFailingSaveOrLineIsReportedAndWatchingGoesOn) {
  folder.plan({// a continuation line first: the whole save fails, nothing applied
               "set + x\\nb\\nc\\n", "save lf", "wait 0.7",
               // an unclosed quote: the subclass's add fails, the other lines are applied
               "set b\\nsox \"x\\nd\\n", "save lf", "wait-for " + folder.at("applied-1"),
               "exit 0"});
  EditorPad pad("a\nb\n", folder);
  pad.open(command());
  pad.watchAndWait();
  EXPECT_EQ(pad.calls, (Lines{"remove a", "add sox \"x", "add d"}));
  ASSERT_EQ(pad.failures.size(), 2u);
  EXPECT_NE(pad.failures[0].find("Continuation line"), std::string::npos) << pad.failures[0];
  EXPECT_EQ(pad.failures[1], "No closing quotation");
  EXPECT_EQ(pad.text(), "b\nsox \"x\nd\n\n");  // the failing line counts as applied
}

// Text in another encoding than UTF-8: on Windows it is read in the system's code page
// (the Western one under Wine), elsewhere that save fails and the next one is applied.
TEST_F(ControlPadEditor, ASaveInALegacyCodePage) {
  folder.plan({"set Ger\xE4t\\nb\\n", "save lf", "wait 0.7", "set Ger\xC3\xA4t\\nc\\n", "save lf",
               "wait-for " + folder.at("applied-1"), "exit 0"});
  EditorPad pad("Ger\xC3\xA4t\nb\n", folder);
  pad.open(command());
  pad.watchAndWait();
  EXPECT_EQ(pad.calls, (Lines{"remove b", "add c"}));
#ifdef _WIN32
  EXPECT_TRUE(pad.failures.empty());
#else
  ASSERT_EQ(pad.failures.size(), 1u);
  EXPECT_EQ(pad.failures[0],
            "The saved file is not UTF-8 text (byte 0xE4 on line 1); save it as UTF-8");
#endif
}

TEST_F(ControlPadEditor, AnEditorThatCrashesEndsTheWatchingCleanly) {
  folder.plan({"replace b\tc", "save lf", "wait-for " + folder.at("applied-1"), "crash"});
  EditorPad pad("a\nb\n", folder);
  pad.open(command());
  std::string path = pad.path();
  pad.watchAndWait();
  EXPECT_EQ(pad.calls, (Lines{"remove b", "add c"}));
  ASSERT_EQ(pad.failures.size(), 1u);
  EXPECT_TRUE(pad.failures[0].starts_with("The editor ended abnormally: ")) << pad.failures[0];
  EXPECT_FALSE(fs::exists(fs::u8path(path)));
}

TEST_F(ControlPadEditor, AnEditorThatFailsIsNamedWithItsStatus) {
  folder.plan({"exit 7"});
  EditorPad pad("a\n", folder);
  pad.open(command());
  pad.watchAndWait();
  EXPECT_EQ(pad.failures, Lines{"The editor ended with exit status 7"});
}

TEST_F(ControlPadEditor, AFileDeletedWhileEditingEndsTheWatchingAndTheEditor) {
  folder.plan({"delete", "wait 5", "signal " + folder.at("survived")});
  std::string path;
  {
    EditorPad pad("a\n", folder);
    pad.open(command());
    path = pad.path();
    try {
      pad.watchAndWait();
      ADD_FAILURE() << "the watching went on without its file";
    } catch (const corekit::IOError& e) {
      EXPECT_NE(std::string(e.what()).find("the file has gone"), std::string::npos) << e.what();
    }
  }  // the pad ends its editor
  awaitEditorsOf(path);
  EXPECT_FALSE(folder.has("survived"));
  EXPECT_EQ(folder.leftPadFiles(), 0);
}

TEST_F(ControlPadEditor, AnEditorThatCannotStartLeavesNoFile) {
  EditorPad pad("a\n", folder);
  EXPECT_THROW(pad.open({folder.at("no-such-editor"), corekit::EditorMode::Windowed}),
               corekit::IOError);
  EXPECT_EQ(pad.path(), "");
  EXPECT_EQ(folder.leftPadFiles(), 0);
}

TEST_F(ControlPadEditor, ATerminalEditorIsAppliedAndWaitedFor) {
  folder.plan({"replace a\tb", "save lf", "wait-for " + folder.at("applied-1"), "exit 0"});
  EditorPad pad("a\n", folder);
  pad.open(command(corekit::EditorMode::Terminal));
  pad.watchAndWait();
  EXPECT_EQ(pad.calls, (Lines{"remove a", "add b"}));
}

#ifndef _WIN32
// (POSIX only: a console's Ctrl+C reaches every process of the console on Windows, so it
// cannot be given to this test alone.)
// Ctrl+C belongs to a terminal editor, which holds the terminal; a windowed editor's
// watching ends with it, and the pad ends the editor and deletes its file.
TEST_F(ControlPadEditor, CtrlCEndsOnlyTheWatchingOfAWindowedEditor) {
  platform::initConsole();
  struct Case {
    corekit::EditorMode mode;
    bool interrupted;
  } cases[] = {{corekit::EditorMode::Terminal, false}, {corekit::EditorMode::Windowed, true}};
  for (const auto& c : cases) {
    PadFolder f;
    f.plan({"wait 2", "signal " + f.at("survived")});
    std::string path;
    bool interrupted = false;
    {
      EditorPad pad("a\n", f);
      pad.open(command(c.mode));
      path = pad.path();
      raise(SIGINT);  // as the terminal sends it to the foreground process group
      try {
        pad.watchAndWait();
      } catch (const corekit::KeyboardInterrupt&) {
        interrupted = true;
      }
    }
    platform::clearInterrupt();
    EXPECT_EQ(interrupted, c.interrupted);
    EXPECT_FALSE(fs::exists(path));
    awaitEditorsOf(path);
    EXPECT_EQ(f.has("survived"), !c.interrupted);
  }
}
#endif
