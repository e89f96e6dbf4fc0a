#pragma once
// Processes: the process table, starting a program with its output in a pipe, ending one.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One entry of the process table.
struct ProcessInfo {
  int pid = 0;
  std::string imageName;                 // "sox" / "sox.exe"
  std::string commandLine;               // Windows: the text as started; POSIX: the words joined by blanks
  std::vector<std::string> args;         // the command line as words (Windows: split by its own rules)
};

// The processes whose image name is `imageName` (letter case ignored on Windows, where
// ".exe" may be omitted) and whose command line contains `needle`, in table order.
std::vector<ProcessInfo> findProcesses(const std::string& imageName, const std::string& needle);
// The process with this id, when it still runs.
std::optional<ProcessInfo> findProcessById(int pid);
// Ends a process: on Windows at once; on POSIX SIGTERM, then SIGKILL when it is still
// there after `graceMilliseconds`. False when there was no such process.
bool terminateProcess(int pid, int graceMilliseconds = 2000);

enum class ShowWindow { Hidden, Normal };

struct SpawnRequest {
  std::string program;                    // full path of the executable
  std::string commandLine;                // Windows: the command-line text as given to the system
  std::vector<std::string> args;          // POSIX: the argument vector, program name first
  std::vector<std::pair<std::string, std::string>> environment;  // variables set or replaced
  ShowWindow window = ShowWindow::Hidden;
};

// A started child whose standard output and error arrive merged through one pipe.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual int pid() const = 0;
  // The next line of output without its line end; nullopt when the pipe is closed.
  virtual std::optional<std::string> readLine() = 0;
  // Waits for the process to end and gives its exit status.
  virtual int wait() = 0;
};

// Starts the program; throws corekit::IOError (with the system's reason) when it cannot be started.
std::unique_ptr<ChildProcess> spawnWithOutputPipe(const SpawnRequest& request);

// Runs a program to its end with stdin from the null device and gives its merged output.
std::string runAndCapture(const SpawnRequest& request);

// Prepends a folder to a PATH-style variable value with the system's list separator.
std::string prependPath(const std::string& folder, const std::string& pathValue);

// The full path of a program found on PATH, or empty.
std::string findOnPath(const std::string& program);

}  // namespace platform
