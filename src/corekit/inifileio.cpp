// Reading INI files, and writing them so that a failure never leaves half a file.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "platform/filereplace.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace corekit {

namespace {

std::string lastReason(const char* fallback) {
  int e = errno;
  return e ? std::generic_category().message(e) : fallback;
}

}  // namespace

IniSection readIniFile(const std::string& path) {
  const fs::path p = platform::toPath(path);
  std::error_code ec;
  if (fs::is_directory(p, ec))
    throw IOError(path + ": " + std::make_error_code(std::errc::is_a_directory).message());
  errno = 0;
  std::ifstream in(p, std::ios::binary);
  if (!in) throw IOError(path + ": " + lastReason("cannot open the file"));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw IOError(path + ": " + lastReason("cannot read the file"));
  return parseIni(text.str(), path);
}

void writeIniFile(const std::string& path, const IniSection& root) {
  const std::string text = writeIni(root);
  // The reader must take back whatever is written; a tree it would not is refused here,
  // before the file is touched.
  if (!(parseIni(text, path) == root))
    throw ValueError(path + ": the configuration cannot be written so that it reads back");
  platform::replaceFileContent(path, text);
}

}  // namespace corekit
