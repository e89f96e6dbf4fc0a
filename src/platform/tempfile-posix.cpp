// Temporary files through mkstemps, which creates the file with O_EXCL and mode 0600.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "failures/failures.h"
#include "platform/syserror.h"
#include "platform/tempfile.h"

namespace platform {

std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The trimming below stops at one character, so "/" itself
  // survives.
  std::string folder = dir && *dir ? dir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string createTempTextFile(std::string_view prefix, std::string_view suffix,
                               std::string_view utf8Text) {
  std::string pattern = tempFolder() + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemps replaces the six X in place, so it needs a writable, terminated buffer, and the
  // suffix length to find them: 4 for ".txt".
  int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0)
    throw failures::IOError("Cannot create a temporary file in " + tempFolder() + ": " +
                            systemErrorText(errno));
  std::string path(name.data());
  // Keeps the descriptor out of programs that another thread may exec while the text is being
  // written.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  size_t done = 0;
  int error = 0;
  while (done < utf8Text.size()) {
    // A write may take only part of the text; `done` moves on by what was taken, and an
    // interrupted call is simply repeated.
    ssize_t n = ::write(fd, utf8Text.data() + done, utf8Text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    // A write of 0 bytes leaves `error` at 0 and ends the loop, which could otherwise spin
    // forever; the short count then reports the failure.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Closing can reveal a late write error, so it counts as well, but never replaces an earlier
  // one.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (done < utf8Text.size() || error != 0) {
    ::unlink(path.c_str());
    throw failures::IOError("Cannot write the temporary file " + path + ": " +
                            (error != 0 ? systemErrorText(error) : "the system took no more"));
  }
  return path;
}

std::optional<FileStamp> fileStamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw failures::IOError(path + ": " + systemErrorText(errno));
  }
  // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool deleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace platform
