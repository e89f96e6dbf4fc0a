// Starts real child processes, finds them in the process table, and ends them.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "corekit/errors.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/utf16.h"
#include "platform/wincmdline.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using platform::ChildProcess;
using platform::findProcessById;
using platform::findProcesses;
using platform::SpawnRequest;
using platform::terminateProcess;

// A text no other process carries in its command line.
std::string uniqueMarker() {
  // Two random numbers are joined because several test runs may be alive at once and a child of an
  // earlier run may linger; with a fixed text, findProcesses() could give more than the one child
  // the tests expect.
  std::random_device rd;
  return "--comment=OndixProcessTest|" + std::to_string(rd()) + std::to_string(rd());
}

// Waits for a condition that the system brings about eventually (a file written by a
// child); false when it has not come after a generous while.
template <typename Condition>
bool eventually(Condition condition) {
  // The condition is tried before the first pause, so one that already holds costs no wait. One
  // that stays false is tried 1000 times with 10 ms between, at least ten seconds in all.
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

#ifdef _WIN32

// The stand-in sox.exe, built into <build>/fixtures beside <build>/tests.
std::string fakeSox() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The first parent_path() drops the test program's own name and the second its folder, so the
  // fixture is found whatever the current folder is.
  auto path = std::filesystem::path(self).parent_path().parent_path() / "fixtures" / "sox.exe";
  return platform::fromWide(path.wstring());
}

const char* const kImage = "sox.exe";

// The fake sox prints "fake sox: <command line>", then runs until it is ended.
SpawnRequest probeRequest(const std::string& marker, std::vector<std::string> extra = {}) {
  SpawnRequest r;
  r.program = fakeSox();
  // The device name holds spaces and parentheses and the path holds backslashes, so joining and
  // splitting the command line have to agree on their quoting.
  std::vector<std::string> args = {"-q", "Mic In (Example Card)", marker, "C:\\rec\\take.wav"};
  args.insert(args.end(), extra.begin(), extra.end());
  r.commandLine = platform::joinWindowsCommandLine(r.program, args);
  // The words are read back from the finished command line instead of being copied from args
  // above, so that the later comparison with the process table rests on the very line the child
  // was started with.
  r.args = platform::splitWindowsCommandLine(r.commandLine);
  r.environment = {{"ONDIX_PROBE", "from-env"}};
  return r;
}

#else

const char* const kImage = "ondix-probe";

// A shell named "ondix-probe" in its argv[0] that sleeps until SIGTERM, which it passes
// on to its sleep. It prints two lines, one of them to its standard error, once its sleep
// runs, so that no copy of the shell about to become the sleep is left to be found.
SpawnRequest probeRequest(const std::string& marker, std::vector<std::string> extra = {}) {
  SpawnRequest r;
  r.program = "/bin/sh";
  // The sleep runs in the background and the shell sits in wait, because a shell runs a trap only
  // after its foreground command has ended; a plain "sleep 30" could hold SIGTERM back for 30
  // seconds. Until the forked copy has become sleep it still shows the shell's command line,
  // marker included, and would be a second match; /proc/<pid>/comm reads "sleep" after the change.
  // "probe" becomes $0 and the marker $1, which the script never reads: they are there to be seen
  // in the process table.
  r.args = {"/opt/test/ondix-probe", "-c",
            "trap 'kill $! 2>/dev/null; exit 0' TERM; sleep 30 & "
            "until read c </proc/$!/comm && [ \"$c\" = sleep ]; do :; done; "
            "echo \"hi $ONDIX_PROBE\"; echo 'to stderr' >&2; wait",
            "probe", marker};
  r.args.insert(r.args.end(), extra.begin(), extra.end());
  r.environment = {{"ONDIX_PROBE", "from-env"}};
  return r;
}

#endif

TEST(Process, SpawnedChildIsFoundByNameAndIdAndEnded) {
  const std::string marker = uniqueMarker();
  SpawnRequest request = probeRequest(marker);
  std::unique_ptr<ChildProcess> child = platform::spawnWithOutputPipe(request);
  const int pid = child->pid();
  ASSERT_GT(pid, 0);

#ifdef _WIN32
  EXPECT_EQ(child->readLine(), "fake sox: " + request.commandLine);
  EXPECT_EQ(child->readLine(), "ONDIX_PROBE=from-env");
#else
  // Each readLine() waits for the child to write, so the searches below start only when its setup
  // is over. The two lines also show that the environment entry arrived and that standard error
  // shares the pipe with standard output.
  EXPECT_EQ(child->readLine(), "hi from-env");
  EXPECT_EQ(child->readLine(), "to stderr");
  EXPECT_EQ(getpgid(pid), pid) << "the child leads its own process group";
#endif

  // Other processes may run under the same name, so it is the marker that narrows the result to
  // exactly one.
  auto found = findProcesses(kImage, marker);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pid, pid);
  EXPECT_EQ(found[0].args, request.args);
#ifdef _WIN32
  EXPECT_EQ(found[0].commandLine, request.commandLine);
  EXPECT_EQ(findProcesses("SOX.EXE", marker).size(), 1u) << "image names ignore letter case";
  EXPECT_EQ(findProcesses("sox", marker).size(), 1u) << "\".exe\" may be left out";
#else
  // The expected text is the plain words with one space between them and no quoting, although the
  // script word itself holds spaces and quotes.
  std::string joined;
  for (const auto& a : request.args) joined += (joined.empty() ? "" : " ") + a;
  EXPECT_EQ(found[0].commandLine, joined);
  // The same child answers to two names: "ondix-probe", the last part of its argv[0], and "sh",
  // the file that was really run.
  EXPECT_EQ(findProcesses("sh", marker).size(), 1u) << "the kernel's name of the process";
#endif
  // Swaps the marker's first "-" for "|", which gives "|-comment=...". Read as a pattern, the
  // empty alternative before the bar would match any command line; no hits show that the marker is
  // compared as plain text.
  EXPECT_EQ(findProcesses(kImage, "|" + std::string(marker.begin() + 1, marker.end())).size(), 0u);
  EXPECT_EQ(findProcesses(kImage, marker + "x").size(), 0u);
  // The marker is right and the name wrong: both have to fit.
  EXPECT_EQ(findProcesses("ondix-other", marker).size(), 0u);

  auto byId = findProcessById(pid);
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->pid, pid);
  EXPECT_EQ(byId->args, request.args);

  EXPECT_TRUE(terminateProcess(pid));
  // child->wait() comes only further down, so the lookups must already pass over a process that
  // has ended but whose status this test has not yet collected.
  EXPECT_FALSE(findProcessById(pid));
  EXPECT_TRUE(findProcesses(kImage, marker).empty());
  // A pipe ends when the last holder of its write end is gone. The shell's background sleep
  // inherits that end too, so nullopt here also means that the sleep did not outlive its shell.
  EXPECT_EQ(child->readLine(), std::nullopt) << "the output pipe ends with the process";
  child->wait();
  EXPECT_FALSE(terminateProcess(pid));
}

TEST(Process, FindingAndEndingUnknownProcessesGivesNothing) {
  EXPECT_TRUE(findProcesses(kImage, uniqueMarker()).empty());
  // Zero and negative ids have to be turned away before any system call: to POSIX kill(), 0 means
  // the caller's own process group and -1 every process it may signal, the test run included.
  EXPECT_FALSE(findProcessById(0));
  EXPECT_FALSE(findProcessById(-1));
  EXPECT_FALSE(terminateProcess(0));
  EXPECT_FALSE(terminateProcess(-1));
}

TEST(Process, StartFailureIsAnInputOutputError) {
  SpawnRequest r;
  r.program = "/no/such/folder/sox-missing";
#ifdef _WIN32
  r.program = "C:\\no\\such\\folder\\sox.exe";
  r.commandLine = platform::quoteWindowsProgram(r.program) + " -q";
#endif
  r.args = {r.program, "-q"};
  // A program that cannot be started has to surface as an exception in the caller, from both ways
  // of starting one, and not as a child that ends with an odd status.
  EXPECT_THROW(platform::spawnWithOutputPipe(r), corekit::IOError);
  EXPECT_THROW(platform::runAndCapture(r), corekit::IOError);
}

TEST(Process, PrependPathUsesTheListSeparatorAndNoEmptyEntry) {
#ifdef _WIN32
  EXPECT_EQ(platform::prependPath("C:\\sox", "C:\\Windows"), "C:\\sox;C:\\Windows");
#else
  EXPECT_EQ(platform::prependPath("/opt/sox", "/usr/bin:/bin"), "/opt/sox:/usr/bin:/bin");
#endif
  // An empty list must not leave a separator behind: in "/opt/sox:" the part after the colon is an
  // empty entry, which POSIX reads as the current folder.
  EXPECT_EQ(platform::prependPath("/opt/sox", ""), "/opt/sox");
}

#ifndef _WIN32

TEST(Process, RunAndCaptureMergesOutputAndReadsNothingFromStandardInput) {
  SpawnRequest r;
  r.program = "/bin/sh";
  // The cat would copy or wait for anything on standard input, so a missing line between "err" and
  // the variable shows that the input is empty. The exit status 3 does not make runAndCapture()
  // fail; the text is returned all the same.
  r.args = {"sh", "-c", "echo out; echo err >&2; cat; echo \"$ONDIX_PROBE\"; exit 3"};
  r.environment = {{"ONDIX_PROBE", "changed"}, {"PATH", "/bin:/usr/bin"}};
  EXPECT_EQ(platform::runAndCapture(r), "out\nerr\nchanged\n");
}

TEST(Process, ProgramIgnoringTerminationIsKilledAfterTheGrace) {
  SpawnRequest r;
  r.program = "/bin/sh";
  // A signal that is ignored stays ignored across exec, so the sleep shrugs off SIGTERM as the
  // shell did, and exec keeps the process id the test holds.
  r.args = {"sh", "-c", "trap '' TERM; echo ready; exec sleep 30"};
  auto child = platform::spawnWithOutputPipe(r);
  // The trap is set before "ready" is printed. A signal sent earlier would find the default action
  // still in place and end the shell without any kill.
  ASSERT_EQ(child->readLine(), "ready");
  EXPECT_TRUE(terminateProcess(child->pid(), 100));
  EXPECT_FALSE(findProcessById(child->pid()));
  // Death by a signal is reported the way shells do it, as 128 plus the signal number: SIGKILL is
  // 9, so 137.
  EXPECT_EQ(child->wait(), 128 + 9);
}

// A repeater outlives the program that started it: losing the reader of its output
// must not end it.
TEST(Process, ChildSurvivesItsOutputReaderGoingAway) {
  // The process id in the name keeps test runs that overlap out of each other's folder.
  auto dir =
      std::filesystem::temp_directory_path() / ("ondix-process-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // "go" tells the child that the reader has left; "done" is the child's proof that it lived on,
  // as its output can no longer be read.
  const auto go = dir / "go", done = dir / "done";
  SpawnRequest r;
  r.program = "/bin/sh";
  // The second "sh" is $0, so go and done arrive as $1 and $2. The echo between them writes to a
  // pipe without a reader, where SIGPIPE would by default end the shell before it could write the
  // file.
  r.args = {"sh",
            "-c",
            "echo started; while [ ! -e \"$1\" ]; do sleep 0.05; done; "
            "echo 'after the reader left'; echo survived > \"$2\"",
            "sh",
            go.string(),
            done.string()};
  auto child = platform::spawnWithOutputPipe(r);
  ASSERT_EQ(child->readLine(), "started");
  // The reader has to be gone before "go" is created, or the child's next echo might still find
  // one and prove nothing.
  child.reset();
  std::ofstream(go).put('x');
  EXPECT_TRUE(eventually([&] {
    std::error_code ec;
    // On a missing file file_size() gives the largest unsigned value, which is above zero, so ec
    // must be looked at as well, and after the call. The size is tested because the shell creates
    // the file before echo fills it.
    return std::filesystem::file_size(done, ec) > 0 && !ec;
  }));
  std::filesystem::remove_all(dir);
}

// Gives the program, for its lifetime, a standard input that holds a line of text, as a
// terminal would: a child that read our standard input would receive it.
class OurStandardInputHoldsText {
 public:
  OurStandardInputHoldsText() {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The copy must be taken before dup2() replaces descriptor 0, or the real standard input could
    // not be put back.
    saved_ = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    const char line[] = "typed at our prompt\n";
    ssize_t written = write(fds[1], line, sizeof line - 1);
    (void)written;
    // With the write end closed, a child that did inherit this input would read the line and then
    // reach its end, so the test would fail on the text instead of hanging in cat.
    close(fds[1]);
  }
  ~OurStandardInputHoldsText() {
    if (saved_ < 0) return;
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  // Owned copy of the original descriptor 0; -1 while there is none, and then the destructor
  // leaves descriptor 0 alone.
  int saved_ = -1;
};

TEST(Process, RepeaterChildHasItsOwnSessionAndReadsNothingOfOurs) {
  OurStandardInputHoldsText input;
  int ours = open("/dev/null", O_RDONLY);  // inheritable, as a library's descriptor may be
  SpawnRequest r;
  r.program = "/bin/sh";
  // With our input inherited, cat would print "typed at our prompt" before "end". tr turns the
  // last line end into a space too, hence "0 1 2 3 " with a space at its end, and the bare echo
  // completes the line for readLine(). exec keeps the process id for the session checks.
  r.args = {"sh", "-c", "cat; echo end; ls /proc/self/fd | tr '\\n' ' '; echo; exec sleep 30"};
  auto child = platform::spawnWithOutputPipe(r);
  // Closed only after the start, so that the descriptor is open at the moment the child could
  // inherit it.
  close(ours);
  EXPECT_EQ(child->readLine(), "end") << "standard input comes from the null device";
  // ls's own: 0, 1, 2 and the folder it reads; no other descriptor of ours went along.
  EXPECT_EQ(child->readLine(), "0 1 2 3 ");
  EXPECT_EQ(getsid(child->pid()), child->pid()) << "the child leads a session of its own";
  EXPECT_EQ(getpgid(child->pid()), child->pid());
  EXPECT_TRUE(terminateProcess(child->pid()));
  child->wait();
}

TEST(Process, EndingInTwoStepsAsksAllBeforeAwaitingAny) {
  // Each child ends on SIGTERM; none is killed, so every status is its own exit status.
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < 4; ++i) {
    SpawnRequest r;
    r.program = "/bin/sh";
    // The shell runs its trap once the current short sleep is over, so each child ends within
    // about 50 ms of the signal. Status 7 cannot be mistaken for a kill, which would give 137.
    r.args = {"sh", "-c", "trap 'exit 7' TERM; echo ready; while :; do sleep 0.05; done"};
    children.push_back(platform::spawnWithOutputPipe(r));
    ASSERT_EQ(children.back()->readLine(), "ready");
  }
  for (auto& c : children) EXPECT_TRUE(platform::requestProcessEnd(c->pid()));
  // One deadline serves all four children: the 20 seconds are for the group, not for each.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (auto& c : children) platform::awaitProcessEnd(c->pid(), deadline);
  for (auto& c : children) {
    EXPECT_FALSE(findProcessById(c->pid()));
    EXPECT_EQ(c->wait(), 7);
    EXPECT_FALSE(platform::requestProcessEnd(c->pid())) << "no such process any more";
  }
  EXPECT_FALSE(platform::requestProcessEnd(0));
}

TEST(Process, AwaitingAnEndReturnsAtTheEndWithoutEndingIt) {
  SpawnRequest r;
  r.program = "/bin/sh";
  r.args = {"sh", "-c", "echo ready; while :; do sleep 0.05; done"};
  auto child = platform::spawnWithOutputPipe(r);
  ASSERT_EQ(child->readLine(), "ready");
  // The child loops without end, so these 50 ms must run out and the answer be Running.
  auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  EXPECT_EQ(platform::awaitProcessGone(child->pid(), soon), platform::ProcessFate::Running);
  EXPECT_TRUE(findProcessById(child->pid())) << "the wait leaves it running";
  // Its end ends the wait (a deadline an hour away would hold the test to its timeout);
  // not yet waited for, it is a zombie, which has ended.
  ASSERT_TRUE(platform::requestProcessEnd(child->pid()));
  auto hour = std::chrono::steady_clock::now() + std::chrono::hours(1);
  EXPECT_EQ(platform::awaitProcessGone(child->pid(), hour), platform::ProcessFate::Gone);
  child->wait();
  // The status has been collected by now, so the id names no child of ours any more; that counts
  // as Gone just as the zombie did, and so does id 0 below.
  EXPECT_EQ(platform::awaitProcessGone(child->pid(), hour), platform::ProcessFate::Gone);
  EXPECT_EQ(platform::awaitProcessGone(0, hour), platform::ProcessFate::Gone);
}

TEST(Process, FindOnPathSearchesThePathAndTakesOnlyExecutables) {
  // A name with a slash is taken as a path and given back unchanged, without a search.
  EXPECT_EQ(platform::findOnPath("/bin/sh"), "/bin/sh");
  EXPECT_EQ(platform::findOnPath("/"), "") << "a folder is no program";
  std::string sh = platform::findOnPath("sh");
  EXPECT_FALSE(sh.empty());
  EXPECT_EQ(sh.back(), 'h');
  EXPECT_EQ(platform::findOnPath("ondix-no-such-program"), "");
  EXPECT_EQ(platform::findOnPath(""), "");
}

#else

TEST(Process, FakeSoxEndsAtOnceOnRequest) {
  const std::string marker = uniqueMarker();
  auto child = platform::spawnWithOutputPipe(probeRequest(marker, {"--fake-exit"}));
  // Reading one line first shows that the program really ran before its exit status is taken.
  EXPECT_TRUE(child->readLine().has_value());
  EXPECT_EQ(child->wait(), 0);
  EXPECT_TRUE(findProcesses(kImage, marker).empty());
}

TEST(Process, RepeaterChildReadsNothingOfOurStandardInput) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // TRUE makes both pipe ends inheritable, so a start that passed handles on freely would hand
  // them to the child.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  DWORD written = 0;
  // 21 is the length of the text with its "\r\n" and without the closing zero: 19 + 2.
  WriteFile(writeEnd, "typed at our prompt\r\n", 21, &written, nullptr);
  CloseHandle(writeEnd);
  HANDLE ours = GetStdHandle(STD_INPUT_HANDLE);
  // The standard handle is swapped just for the start and put back right after it, so later tests
  // see the real one.
  SetStdHandle(STD_INPUT_HANDLE, readEnd);
  auto child = platform::spawnWithOutputPipe(probeRequest(uniqueMarker(), {"--fake-stdin"}));
  SetStdHandle(STD_INPUT_HANDLE, ours);
  CloseHandle(readEnd);
  std::vector<std::string> lines;
  // The fake prints other lines first, so the loop reads up to the one that starts with "stdin:";
  // it also stops when the pipe ends.
  while (auto line = child->readLine()) {
    lines.push_back(*line);
    if (line->rfind("stdin:", 0) == 0) break;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "stdin: 0 bytes") << "standard input comes from NUL";
  EXPECT_TRUE(terminateProcess(child->pid()));
  child->wait();
}

TEST(Process, RunAndCaptureMergesOutputAndError) {
  SpawnRequest r;
  r.program = fakeSox();
  r.commandLine = platform::quoteWindowsProgram(r.program) + " --fake-exit --fake-stderr";
  r.environment = {{"ONDIX_PROBE", "changed"}};
  std::string out = platform::runAndCapture(r);
  // The captured text keeps its Windows line ends, hence "\r\n" here.
  EXPECT_NE(out.find("fake sox: " + r.commandLine + "\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ONDIX_PROBE=changed"), std::string::npos) << out;
  EXPECT_NE(out.find("fake sox error"), std::string::npos) << out;
}

TEST(Process, FindOnPathTriesTheProgramExtensions) {
  std::string cmd = platform::findOnPath("cmd");
  EXPECT_FALSE(cmd.empty());
  EXPECT_EQ(platform::findOnPath("ondix-no-such-program"), "");
}

#endif

}  // namespace
