// Following symbolic links to the file they name, and reading a file, the same way on
// both systems.
#include "platform/filecontent.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "failures/failures.h"
#include "platform/filecontentread.h"
#include "platform/system.h"

namespace platform {

std::string linkTarget(const std::string& path) {
  std::filesystem::path file = toPath(path);
  for (int hops = 0; hops < 40; ++hops) {
    auto target = readLink(fromPath(file));
    if (!target) return fromPath(file);
    std::filesystem::path next = toPath(*target);
    file = next.is_relative() ? file.parent_path() / next : next;
  }
  throw failures::IOError(path + ": too many levels of symbolic links");
}

std::optional<std::string> tryReadFileContent(const std::string& path, int& error) {
  error = 0;
  std::error_code ec;
  if (std::filesystem::is_directory(toPath(path), ec)) {
    error = EISDIR;
    return std::nullopt;
  }
  errno = 0;
  std::ifstream in(toPath(path), std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.bad()) return text.str();
  }
  error = errno ? errno : EIO;
  return std::nullopt;
}

std::string readFailure(const std::string& path, int error) {
  return path + ": " + std::generic_category().message(error);
}

}  // namespace platform
