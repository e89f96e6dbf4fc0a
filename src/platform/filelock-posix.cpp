// FileLock on POSIX: flock on an open lock file, so that every open of the file is a
// holder of its own (two opens in one process exclude each other too).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failures/failures.h"
#include "platform/filelock.h"
#include "platform/filelockwait.h"

namespace platform {

FileLock::FileLock(const std::string& path, std::chrono::milliseconds patience,
                   const std::function<void()>& whileWaiting) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // a lock needs no writing
  if (fd < 0)
    throw failures::IOError("cannot open the lock file " + path + ": " + std::strerror(errno));
  try {
    waitForLock(path, patience, whileWaiting, [fd, &path] {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno == EWOULDBLOCK || errno == EINTR) return false;
      throw failures::IOError("cannot lock the lock file " + path + ": " + std::strerror(errno));
    });
  } catch (...) {
    ::close(fd);
    throw;
  }
  handle_ = fd;
}

FileLock::~FileLock() { ::close(static_cast<int>(handle_)); }  // closing lets go

}  // namespace platform
