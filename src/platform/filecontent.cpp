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

// Follows symbolic links, reads whole files and clears away temporary files whose writer died.
// linkTarget is the base of the cleanup: it tracks one path through up to 40 links, joining a
// relative target to the link's own folder, so /a/x pointing to ../b/f gives /a/../b/f.
// tryReadFileContent reports failure through an errno value, which readFailure turns into the
// message text.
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
  // Cleared first because a successful open need not reset errno; a stale value would be reported
  // below as this file's error, while zero falls back to EIO.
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

namespace {

// Whether `name` is `base` followed by ".tmp" and hexadecimal digits: the names that
// replaceFileContent gives its temporary files.
bool isTempNameOf(const std::string& name, const std::string& base) {
  // For base "a.txt", "a.txt.tmp1f" matches, but "a.txt.tmp" and "a.txt.tmp1F" do not: at least
  // one digit is needed, and std::hex writes lowercase.
  const std::string prefix = base + ".tmp";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

void removeLeftoverTempFiles(const std::string& path) {
  const std::filesystem::path target = toPath(linkTarget(path));
  const std::string base = fromPath(target.filename());
  std::filesystem::path folder = target.parent_path();
  // A bare file name has no parent path, and iterating an empty path would fail.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  // A folder that cannot be opened, or an error while advancing, ends the loop quietly.
  for (; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path entry = it->path();
    std::error_code ignored;
    if (isTempNameOf(fromPath(entry.filename()), base) && it->is_regular_file(ignored))
      std::filesystem::remove(entry, ignored);
  }
}

std::string readFailure(const std::string& path, int error) {
  return path + ": " + std::generic_category().message(error);
}

}  // namespace platform
