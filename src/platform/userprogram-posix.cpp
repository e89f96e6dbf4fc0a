// Programs started for the user (an editor) with posix_spawnp: the arguments as given, no
// shell. A program beside Ondix gets a process group of its own, so that Ctrl+C at the
// terminal reaches Ondix only; a foreground program stays in Ondix's process group, which
// the terminal's foreground group, and reads the terminal itself.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "failures/failures.h"
#include "platform/childreaper-posix.h"
#include "platform/process.h"
#include "platform/spawnsetup-posix.h"
#include "platform/syserror.h"

extern char** environ;

namespace platform {

namespace {

ProgramEnd describeStatus(int status) {
  ProgramEnd end;
  if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    end.status = 128 + sig;
    const char* name = strsignal(sig);
    end.abnormal = "signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : "");
  } else {
    end.status = -1;
    end.abnormal = "unknown status " + std::to_string(status);
  }
  return end;
}

class PosixProgram : public StartedProgram {
 public:
  explicit PosixProgram(pid_t pid) : pid_(pid) {}
  ~PosixProgram() override {
    if (end_) return;
    if (poll()) return;
    reapWhenEnded(pid_);  // still running: reaped when it ends
  }
  PosixProgram(const PosixProgram&) = delete;
  PosixProgram& operator=(const PosixProgram&) = delete;

  int pid() const override { return pid_; }

  bool running() override { return !poll(); }

  ProgramEnd wait() override {
    if (end_) return *end_;
    std::optional<int> status = waitForChildStatus(pid_);
    end_ = status ? describeStatus(*status)
                  : ProgramEnd{-1, "cannot be waited for: " + systemErrorText(errno)};
    return *end_;
  }

  void terminate(int graceMilliseconds) override {
    if (poll()) return;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMilliseconds);
    while (!poll()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        wait();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  // True once the program has ended (and is reaped).
  bool poll() {
    if (end_) return true;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_)
      end_ = describeStatus(status);
    else if (r < 0 && errno == ECHILD)
      end_ = ProgramEnd{-1, "lost"};
    return end_.has_value();
  }

  pid_t pid_;
  std::optional<ProgramEnd> end_;
};

}  // namespace

std::unique_ptr<StartedProgram> startUserProgram(const std::string& program,
                                                 const std::vector<std::string>& args,
                                                 ConsoleUse console) {
  if (program.empty()) throw failures::IOError("Cannot start a program without a name");
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  SpawnActions actions;
  if (console == ConsoleUse::Beside)
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  // Nothing else of ours (a sound server's socket, a pipe) goes along.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);

  SpawnAttributes attr(console == ConsoleUse::Beside ? POSIX_SPAWN_SETPGROUP : 0);
  if (console == ConsoleUse::Beside) posix_spawnattr_setpgroup(attr.get(), 0);

  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), actions.get(), attr.get(), argv.data(), environ);
  if (rc != 0) throw failures::IOError("Cannot start " + program + ": " + systemErrorText(rc));
  return std::make_unique<PosixProgram>(pid);
}

}  // namespace platform
