// The process table from /proc, and ending processes with signals.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "failures/failures.h"
#include "platform/process.h"

namespace platform {

namespace {

// The whole content of a file under /proc, read into `out`; false when the file cannot
// be read, which means the process is gone.
bool readProcFile(int procDir, const char* path, std::string& out) {
  int fd = openat(procDir, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.resize(std::max<size_t>(out.capacity(), 4096));
  size_t used = 0;
  bool ok = true;
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    ssize_t n = read(fd, out.data() + used, out.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  out.resize(used);
  return ok;
}

bool isPid(const char* name) {
  if (!*name) return false;
  for (const char* p = name; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// The words of a NUL-separated argument vector.
std::vector<std::string> splitNulWords(const std::string& raw) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    words.emplace_back(raw, start, end - start);
    start = end + 1;
  }
  return words;
}

// The argument vector as one text, words joined by blanks.
std::string joinNulWords(const std::string& raw) {
  std::string joined = raw;
  if (!joined.empty() && joined.back() == '\0') joined.pop_back();
  for (char& c : joined)
    if (c == '\0') c = ' ';
  return joined;
}

std::string baseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void stripLineEnd(std::string& s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\0')) s.pop_back();
}

// The kernel keeps only the first 15 bytes of a program name as the process's name.
constexpr size_t kCommLength = 15;

bool commMatches(const std::string& comm, const std::string& imageName) {
  if (comm == imageName) return true;
  return imageName.size() > kCommLength && comm == imageName.substr(0, kCommLength);
}

class ProcDir {
 public:
  ProcDir() : dir_(opendir("/proc")) {
    if (!dir_) throw failures::IOError(std::string("Cannot read /proc: ") + std::strerror(errno));
  }
  ~ProcDir() { closedir(dir_); }
  ProcDir(const ProcDir&) = delete;
  ProcDir& operator=(const ProcDir&) = delete;
  DIR* get() const { return dir_; }
  int fd() const { return dirfd(dir_); }

 private:
  DIR* dir_;
};

// The state letter of /proc/PID/stat ('R', 'S', 'Z', ...), or 0 when the process is gone.
char processState(int procDir, int pid, std::string& buffer) {
  std::string path = std::to_string(pid) + "/stat";
  if (!readProcFile(procDir, path.c_str(), buffer)) return 0;
  size_t paren = buffer.rfind(')');
  if (paren == std::string::npos || paren + 2 >= buffer.size()) return 0;
  return buffer[paren + 2];
}

bool isGone(int pid) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  ProcDir proc;
  std::string buffer;
  char state = processState(proc.fd(), pid, buffer);
  return state == 0 || state == 'Z' || state == 'X' || state == 'x';
}

// Whether the process behind a /proc entry is one we list: root's listings hold every
// user's processes; anyone else's only their own (the entry's owner is the process's
// effective user, as `ps -u` takes it). Other users' processes are not ours to end.
bool belongsToUs(int procDir, const char* entry) {
  static const uid_t us = geteuid();
  if (us == 0) return true;
  struct stat st;
  return fstatat(procDir, entry, &st, 0) == 0 && st.st_uid == us;
}

}  // namespace

// Each process costs one read when its command line lacks the needle: the command line
// is read first, and the name in /proc/PID/comm only when argv[0] does not match.
std::vector<ProcessInfo> findProcesses(const std::string& imageName, const std::string& needle) {
  std::vector<ProcessInfo> found;
  ProcDir proc;
  std::string raw, comm, joined;
  char path[300];  // room for any directory entry name
  while (dirent* entry = readdir(proc.get())) {
    if (!isPid(entry->d_name)) continue;
    std::snprintf(path, sizeof path, "%s/cmdline", entry->d_name);
    // Gone, a kernel thread, or a zombie: none has a command line.
    if (!readProcFile(proc.fd(), path, raw) || raw.empty()) continue;
    joined = joinNulWords(raw);
    if (joined.find(needle) == std::string::npos) continue;
    if (!belongsToUs(proc.fd(), entry->d_name)) continue;

    std::string image = baseName(std::string_view(raw.c_str()));
    if (image != imageName) {
      std::snprintf(path, sizeof path, "%s/comm", entry->d_name);
      if (!readProcFile(proc.fd(), path, comm)) continue;
      stripLineEnd(comm);
      if (!commMatches(comm, imageName)) continue;
      image = comm;
    }
    ProcessInfo info;
    info.pid = std::atoi(entry->d_name);
    info.imageName = std::move(image);
    info.commandLine = joined;
    info.args = splitNulWords(raw);
    found.push_back(std::move(info));
  }
  return found;
}

std::optional<ProcessInfo> findProcessById(int pid) {
  if (pid <= 0) return std::nullopt;
  ProcDir proc;
  std::string buffer;
  char state = processState(proc.fd(), pid, buffer);
  if (state == 0 || state == 'Z' || state == 'X' || state == 'x') return std::nullopt;
  ProcessInfo info;
  info.pid = pid;
  std::string prefix = std::to_string(pid) + "/";
  if (!readProcFile(proc.fd(), (prefix + "comm").c_str(), info.imageName)) return std::nullopt;
  stripLineEnd(info.imageName);
  std::string raw;
  if (!readProcFile(proc.fd(), (prefix + "cmdline").c_str(), raw)) return std::nullopt;
  info.commandLine = joinNulWords(raw);
  info.args = splitNulWords(raw);
  return info;
}

int currentProcessId() { return static_cast<int>(::getpid()); }

bool isProcessHalted(int pid) {
  if (pid <= 0) return false;
  ProcDir proc;
  std::string buffer;
  char state = processState(proc.fd(), pid, buffer);
  return state == 'T' || state == 't';
}

bool requestProcessEnd(int pid) {
  // kill() with 0 or a negative id would signal whole process groups.
  if (pid <= 0) return false;
  if (kill(pid, SIGTERM) == 0) return true;
  if (errno == ESRCH) return false;
  throw failures::IOError("Cannot end process " + std::to_string(pid) + ": " +
                          std::strerror(errno));
}

ProcessFate awaitProcessGone(int pid, Deadline deadline) {
  if (pid <= 0) return ProcessFate::Gone;
  using Clock = std::chrono::steady_clock;
  auto left = [&] {
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 24 * 3600 * 1000));
  };
  // A pidfd becomes readable when its process ends (a zombie has ended).
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0 && errno == ESRCH) return ProcessFate::Gone;
  if (pidfd >= 0) {
    pollfd ended{pidfd, POLLIN, 0};
    int ready;
    do ready = poll(&ended, 1, left());
    while (ready < 0 && errno == EINTR);
    close(pidfd);
    if (ready > 0) return ProcessFate::Gone;
    if (ready == 0) return isGone(pid) ? ProcessFate::Gone : ProcessFate::Running;
  }
  // A kernel without pidfds: the process table, looked at every few milliseconds.
  constexpr auto kPoll = std::chrono::milliseconds(10);
  while (!isGone(pid)) {
    if (Clock::now() >= deadline) return ProcessFate::Running;
    std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, deadline - Clock::now()));
  }
  return ProcessFate::Gone;
}

void awaitProcessEnd(int pid, Deadline deadline) {
  if (awaitProcessGone(pid, deadline) == ProcessFate::Gone) return;
  kill(pid, SIGKILL);
  // SIGKILL cannot be refused; the wait covers the kernel's cleanup.
  if (awaitProcessGone(pid, std::chrono::steady_clock::now() + kForcedEndLimit) ==
      ProcessFate::Gone)
    return;
  throw failures::IOError("Process " + std::to_string(pid) + " is still there " +
                          std::to_string(kForcedEndLimit.count()) +
                          " s after it was killed (it may be stuck in the kernel)");
}

}  // namespace platform
