// Following symbolic links to the file they name, the same way on both systems.
#include "platform/filereplace.h"

#include <filesystem>

#include "failures/failures.h"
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

}  // namespace platform
