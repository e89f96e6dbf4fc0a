// Starting programs with posix_spawn, their output and error merged into one pipe.
//
// A repeater must outlive Ondix and never touch its terminal: its process reads standard
// input from /dev/null and gets a session of its own, so it has no controlling terminal
// (it is never stopped for reading or setting one, and the terminal's hang-up and Ctrl+C
// do not reach it). It starts with SIGPIPE ignored, so that a message written after Ondix
// has exited (and the pipe has lost its reader) fails with EPIPE instead of killing it.
// SoX with -q writes only warnings and errors and carries on when writing one fails.
// Every other signal starts at its default action, and no other descriptor of ours is
// passed on.
//
// A raised scheduling is set in the child before its program starts (so every thread it
// makes inherits it): a real-time policy through the spawn's own attributes, a nice value
// by lowering the spawning thread's for the moment of the spawn (the child inherits the
// thread's). Where the system refuses one, the next lower is tried.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "failures/failures.h"
#include "platform/childreaper-posix.h"
#include "platform/linereader.h"
#include "platform/process.h"
#include "platform/processscheduling.h"
#include "platform/spawnsetup-posix.h"
#include "platform/syserror.h"
#include "platform/wincmdline.h"

extern char** environ;

namespace platform {

namespace {

enum class Session { Own, Shared };

// The environment for the child: ours, with the request's variables set or replaced.
std::vector<std::string> childEnvironment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  std::vector<bool> used(changes.size(), false);
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (size_t i = 0; i < changes.size(); ++i) {
      if (changes[i].first == name) {
        if (!used[i]) env.push_back(changes[i].first + "=" + changes[i].second);
        used[i] = replaced = true;
      }
    }
    if (!replaced) env.emplace_back(entry);
  }
  for (size_t i = 0; i < changes.size(); ++i)
    if (!used[i]) env.push_back(changes[i].first + "=" + changes[i].second);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int waitForChild(pid_t pid) {
  std::optional<int> status = waitForChildStatus(pid);
  return status ? decodeStatus(*status) : -1;
}

// Spawns serialise so that the SIGPIPE disposition switched around a spawn is restored
// to what it was.
std::mutex spawnMutex;

// The soft value of a resource limit; nullopt when unlimited or unreadable.
std::optional<unsigned long> softLimit(int resource) {
  struct rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<unsigned long>(limit.rlim_cur);
}

int realtimePriority() { return platform::realtimePriorityAsked(softLimit(RLIMIT_RTPRIO)); }

int raisedNice() { return platform::raisedNiceAsked(softLimit(RLIMIT_NICE)); }

Scheduling lower(Scheduling s) {
  return s == Scheduling::Realtime ? Scheduling::Raised : Scheduling::Normal;
}

// The calling thread's nice value lowered to `nice` while this lives, where the system
// grants it and it is lower than now.
class ThreadNice {
 public:
  explicit ThreadNice(int nice) : thread_(gettid()) {
    errno = 0;
    int now = getpriority(PRIO_PROCESS, static_cast<id_t>(thread_));
    if ((now == -1 && errno != 0) || nice >= now) return;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread_), nice) == 0) previous_ = now;
  }
  ~ThreadNice() {
    if (previous_) setpriority(PRIO_PROCESS, static_cast<id_t>(thread_), *previous_);
  }
  ThreadNice(const ThreadNice&) = delete;
  ThreadNice& operator=(const ThreadNice&) = delete;
  bool lowered() const { return previous_.has_value(); }

 private:
  pid_t thread_;
  std::optional<int> previous_;
};

void askRealtime(SpawnAttributes& attr) {
  short flags = 0;
  posix_spawnattr_getflags(attr.get(), &flags);
  posix_spawnattr_setflags(attr.get(), static_cast<short>(flags | POSIX_SPAWN_SETSCHEDULER));
  posix_spawnattr_setschedpolicy(attr.get(), SCHED_RR);
  struct sched_param param = {};
  param.sched_priority = realtimePriority();
  posix_spawnattr_setschedparam(attr.get(), &param);
}

struct Spawned {
  pid_t pid;
  int readFd;
};

// Starts the request's program; its scheduling as the request asks and the system grants.
Spawned spawnPiped(const SpawnRequest& request, Session session) {
  std::vector<std::string> args = request.args;
  if (args.empty()) args.push_back(request.program);
  const std::string& program = request.program.empty() ? args.front() : request.program;
  if (program.empty()) throw failures::IOError("Cannot start a program without a name");
  std::vector<std::string> env = childEnvironment(request.environment);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    throw failures::IOError("Cannot create a pipe: " + systemErrorText(errno));

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), fds[1], 1);
  posix_spawn_file_actions_adddup2(actions.get(), fds[1], 2);
  // Nothing else of ours (a terminal a library opened, a sound server's socket) goes along.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  pid_t pid = 0;
  int rc = EPERM;
  {
    // An ignored signal stays ignored across exec: that is how the child gets SIGPIPE ignored.
    std::lock_guard lock(spawnMutex);
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    for (Scheduling asked = request.scheduling; rc == EPERM; asked = lower(asked)) {
      // SIGPIPE is left as set above.
      SpawnAttributes attr(session == Session::Own ? POSIX_SPAWN_SETSID : 0, SIGPIPE);
      std::optional<ThreadNice> nice;
      if (asked == Scheduling::Realtime) askRealtime(attr);
      if (asked == Scheduling::Raised && !nice.emplace(raisedNice()).lowered()) continue;
      if (request.program.empty())
        rc = posix_spawnp(&pid, program.c_str(), actions.get(), attr.get(), argv.data(),
                          envp.data());
      else
        rc =
            posix_spawn(&pid, program.c_str(), actions.get(), attr.get(), argv.data(), envp.data());
      if (asked == Scheduling::Normal) break;
    }
    sigaction(SIGPIPE, &previous, nullptr);
  }
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw failures::IOError("Cannot start " + program + ": " + systemErrorText(rc));
  }
  return {pid, fds[0]};
}

class PosixChild : public ChildProcess {
 public:
  PosixChild(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~PosixChild() override {
    if (fd_ >= 0) close(fd_);
    if (reaped_) return;
    int status;
    if (waitpid(pid_, &status, WNOHANG) != 0) return;
    // Still running (a repeater): reaped when it ends.
    reapWhenEnded(pid_);
  }
  PosixChild(const PosixChild&) = delete;
  PosixChild& operator=(const PosixChild&) = delete;

  int pid() const override { return pid_; }

  std::optional<std::string> readLine() override {
    return lines_.next([this](char* buffer, size_t size) -> size_t {
      while (fd_ >= 0) {
        ssize_t n = read(fd_, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) return static_cast<size_t>(n);
        close(fd_);
        fd_ = -1;
      }
      return 0;
    });
  }

  int wait() override {
    if (!reaped_) {
      status_ = waitForChild(pid_);
      reaped_ = true;
    }
    return status_;
  }

 private:
  pid_t pid_;
  int fd_;
  LineReader lines_;
  bool reaped_ = false;
  int status_ = -1;
};

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::unique_ptr<ChildProcess> spawnWithOutputPipe(const SpawnRequest& request) {
  Spawned s = spawnPiped(request, Session::Own);
  return std::make_unique<PosixChild>(s.pid, s.readFd);
}

std::string runAndCapture(const SpawnRequest& request) {
  Spawned s = spawnPiped(request, Session::Shared);
  std::string output;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(s.readFd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(chunk, static_cast<size_t>(n));
  }
  close(s.readFd);
  waitForChild(s.pid);
  return output;
}

// An empty entry in PATH stands for the working folder, so an empty old value gives the
// folder alone rather than "folder:".

int startProgram(const std::string& commandLine, StartWindow) {
  std::vector<std::string> args = splitWindowsCommandLine(commandLine);
  if (args.empty()) throw failures::IOError("Cannot start a program without a name");
  std::vector<std::string> env = childEnvironment({});
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  SpawnActions actions;
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                     0);
  SpawnAttributes attr(POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc =
      posix_spawn(&pid, args.front().c_str(), actions.get(), attr.get(), argv.data(), envp.data());
  if (rc != 0) throw failures::IOError("Cannot start " + args.front() + ": " + systemErrorText(rc));
  reapWhenEnded(pid);
  return static_cast<int>(pid);
}

bool waitForInputIdle(int, int) { return true; }

std::string prependPath(const std::string& folder, const std::string& pathValue) {
  if (pathValue.empty()) return folder;
  return folder + ":" + pathValue;
}

// Empty PATH entries (the working folder) are not searched.
std::string findOnPath(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return isExecutableFile(program) ? program : "";
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      std::string candidate(dir);
      if (candidate.back() != '/') candidate += '/';
      candidate += program;
      if (isExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

}  // namespace platform
