// Replacing a file's content on POSIX: a temporary file beside the real file, given its
// mode and owner, then renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>

#include "failures/failures.h"
#include "platform/filecontent.h"
#include "platform/filecontentread.h"

namespace platform {

namespace {

std::string reason() { return std::strerror(errno); }

// A name beside `target` that no other writer picks at the same time.
std::string tempName(const std::string& target) {
  std::random_device rd;
  std::ostringstream name;
  name << target << ".tmp" << std::hex << rd() << rd();
  return name.str();
}

bool writeAll(int fd, const std::string& content) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Makes the rename into the folder of `file` durable, so that after a power loss the folder
// names the new file and not the old one or none. The file is in place already: a folder
// that cannot be synced leaves it there, as on a system without this guarantee.
void syncFolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : file.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] int synced = ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string readFileContent(const std::string& path) {
  int error = 0;
  if (auto content = tryReadFileContent(path, error)) return *content;
  throw failures::IOError(readFailure(path, error));
}

bool isReadOnly(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Root may write anything; a file without any write bit still says "leave me alone".
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

void replaceFileContent(const std::string& path, const std::string& content) {
  const std::string target = linkTarget(path);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw failures::IOError(target + ": " + std::strerror(EISDIR));
  if (exists && isReadOnly(target))
    throw failures::IOError(target + ": the file is read-only; the change was not saved");

  const std::string temp = tempName(target);
  // A file that exists keeps its own mode; until the temporary file has it, only we read it.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
  if (fd < 0) throw failures::IOError(target + ": " + reason());
  std::string failure;
  if (!writeAll(fd, content)) failure = reason();
  if (failure.empty() && exists) {
    // The owner where allowed (root may give any; others at least their own group), then
    // the mode, which a change of owner may have narrowed.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0) {
      [[maybe_unused]] int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) failure = reason();
  }
  if (failure.empty() && ::fsync(fd) != 0) failure = reason();
  if (::close(fd) != 0 && failure.empty()) failure = reason();
  if (failure.empty() && ::rename(temp.c_str(), target.c_str()) == 0) {
    syncFolderOf(target);
    return;
  }
  if (failure.empty()) failure = reason();
  ::unlink(temp.c_str());
  throw failures::IOError(target + ": " + failure);
}

}  // namespace platform
