// Reading INI files, and writing them so that a failure never leaves half a file.
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "platform/filecontent.h"

namespace corekit {

IniSection readIniFile(const std::string& path) {
  return parseIni(platform::readFileContent(path), path);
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
