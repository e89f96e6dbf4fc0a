#pragma once
// Processes: the process table, starting a program with its output in a pipe, ending one.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One entry of the process table.
struct ProcessInfo {
  int pid = 0;
  std::string imageName;          // "sox" / "sox.exe"
  std::string commandLine;        // Windows: the text as started; POSIX: the words joined by blanks
  std::vector<std::string> args;  // the command line as words (Windows: split by its own rules)
};

// The processes whose image name is `imageName` (letter case ignored on Windows, where
// ".exe" may be omitted; on POSIX the kernel's process name or the last component of
// argv[0]) and whose command line contains `needle`, in table order. Processes that end
// during the scan, zombies and kernel threads are left out; on POSIX so are the processes
// of other users (by effective user id), unless we run as root. Throws failures::IOError
// when the table cannot be read.
std::vector<ProcessInfo> findProcesses(const std::string& imageName, const std::string& needle);
// This process's own id.
int currentProcessId();
// The process with this id, when it still runs (a zombie does not).
std::optional<ProcessInfo> findProcessById(int pid);
// Whether the process is halted by a stop signal or a tracer (POSIX SIGSTOP); never on
// Windows, and not for a process that is gone.
bool isProcessHalted(int pid);
// How long a process ended by force (POSIX SIGKILL, Windows TerminateProcess) may take
// to be gone: the system's cleanup only, unless it is stuck in the kernel.
inline constexpr std::chrono::seconds kForcedEndLimit{5};

// Ends a process and returns once it is gone: on Windows at once; on POSIX SIGTERM, then
// SIGKILL when it is still there after `graceMilliseconds`. False when there was no such
// process (ids of 0 and below never name one); failures::IOError when it may not be ended,
// or when it is still there kForcedEndLimit after the forced end.
bool terminateProcess(int pid, int graceMilliseconds = 2000);

// Ending in two steps, so that many processes end together: ask each, then await each.
using Deadline = std::chrono::steady_clock::time_point;
// Asks a process to end and returns at once: on POSIX SIGTERM, on Windows it is ended at
// once. False when there was no such process; failures::IOError when it may not be ended.
bool requestProcessEnd(int pid);
// Returns once the process is gone. When it is still there at `deadline` it is ended by
// force and awaited kForcedEndLimit more; failures::IOError when it is still there then.
void awaitProcessEnd(int pid, Deadline deadline);
// Waits until the process is gone (a zombie counts as gone) or `deadline` passes, without
// ending it, and says whether it is gone; the wait ends at the process's end, not at a
// poll. Ids of 0 and below are gone.
enum class ProcessFate { Gone, Running };
ProcessFate awaitProcessGone(int pid, Deadline deadline);

enum class ShowWindow { Hidden, Normal };

// How urgently a started program is scheduled. A request names the most it asks for; the
// child gets the first of these that the system grants, from the one asked for down:
// Realtime (round-robin at a low real-time priority, below a sound server's), Raised (a
// negative nice value, above ordinary programs'), Normal (as Ondix runs). POSIX only.
enum class Scheduling { Normal, Raised, Realtime };

struct SpawnRequest {
  std::string program;            // full path of the executable
  std::string commandLine;        // Windows: the command-line text as given to the system
  std::vector<std::string> args;  // POSIX: the argument vector, program name first
  std::vector<std::pair<std::string, std::string>> environment;  // variables set or replaced
  ShowWindow window = ShowWindow::Hidden;
  Scheduling scheduling = Scheduling::Normal;
};

// A started child whose standard output and error arrive merged through one pipe.
// Destroying the object closes our end of the pipe and leaves the child running; on POSIX
// a child not yet waited for is reaped in the background when it ends.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual int pid() const = 0;
  // The next line of output without its line end ("\n" or "\r\n"); a last line without
  // one is given too; nullopt when the pipe is closed and read to its end.
  virtual std::optional<std::string> readLine() = 0;
  // Waits for the process to end and gives its exit status.
  virtual int wait() = 0;
};

// Starts the program as a background program that outlives Ondix and never touches its
// terminal: standard input from the null device; on Windows without a console (hidden) so
// Ctrl+C at ours does not reach it; on POSIX in a session of its own (no controlling
// terminal), all signals at their defaults except SIGPIPE, which it ignores, so that
// writing after our end of the pipe has closed fails instead of killing it. Throws
// failures::IOError (with the system's reason) when it cannot be started.
std::unique_ptr<ChildProcess> spawnWithOutputPipe(const SpawnRequest& request);

// Runs a program to its end with stdin from the null device and gives its merged output;
// the exit status is not looked at. Throws failures::IOError when it cannot be started.
std::string runAndCapture(const SpawnRequest& request);

// How a program started on its own shows its first window.
enum class StartWindow { ProgramDefault, MinimisedNoActivate };

// Starts a program on its own from one command-line text whose first word is the program
// (Windows: the text as the system takes it, no shell; POSIX: the text split by the
// Windows rules, in a session of its own, standard streams on the null device), and gives
// its process id. A background thread waits for its end so that the end is collected;
// the thread holds nothing but the process, so it neither keeps Ondix alive nor touches
// anything at Ondix's exit. Throws failures::IOError when it cannot be started.
int startProgram(const std::string& commandLine, StartWindow window);

// Waits until a started program has finished its start-up and waits for user input (on
// Windows its first message loop runs idle), at most `timeoutMilliseconds`. False on a
// timeout or when the process can't be waited on; elsewhere true at once.
bool waitForInputIdle(int pid, int timeoutMilliseconds);

// How a program started for the user shares Ondix's console.
enum class ConsoleUse {
  // Runs beside Ondix: standard input from the null device, output and error shared;
  // Ctrl+C at Ondix's console does not reach it (POSIX: a process group of its own;
  // Windows: a new process group).
  Beside,
  // Holds the console until it ends: standard input, output and error shared, in Ondix's
  // own (foreground) process group, so that it reads the terminal and gets its Ctrl+C.
  Foreground,
};

// How a started program ended.
struct ProgramEnd {
  int status = 0;        // exit status (POSIX: 128 + the signal's number after a signal)
  std::string abnormal;  // why it ended abnormally ("signal 6 (Aborted)"), or empty
};

// A program started for the user that Ondix watches until it ends.
class StartedProgram {
 public:
  // Leaves the program running; on POSIX it is reaped in the background when it ends.
  virtual ~StartedProgram() = default;
  virtual int pid() const = 0;
  // False once it has ended.
  virtual bool running() = 0;
  // Waits for its end.
  virtual ProgramEnd wait() = 0;
  // Ends it (POSIX: SIGTERM, SIGKILL when still there after `graceMilliseconds`) and
  // waits for its end; nothing happens when it has ended already.
  virtual void terminate(int graceMilliseconds = 2000) = 0;
};

// Starts `program` (a name looked up on PATH, or a path) with `args` as its arguments,
// without a shell (Windows: one command line quoted for the C runtime's splitting).
// Throws failures::IOError with the system's reason when it cannot be started.
std::unique_ptr<StartedProgram> startUserProgram(const std::string& program,
                                                 const std::vector<std::string>& args,
                                                 ConsoleUse console);

// Prepends a folder to a PATH-style variable value with the system's list separator; an
// empty value gives the folder alone (an empty entry would stand for the working folder).
std::string prependPath(const std::string& folder, const std::string& pathValue);

// The full path of a program found on PATH (on Windows also with the PATHEXT extensions),
// or empty; a name with a folder is only checked. The working folder is not searched.
std::string findOnPath(const std::string& program);

}  // namespace platform
