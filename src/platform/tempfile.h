#pragma once
// Private temporary text files, and the size and modification time of a file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Size in bytes and modification time (in the system's finest unit) of a file.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

// Creates a new file named `prefix`, a unique part and `suffix` in the system's temporary
// folder, created exclusively (an existing file is never reused) and private to the user
// (POSIX: mode 0600; Windows: the default access of the user's own temporary folder,
// which others may not open), writes `utf8Text` to it as it is (UTF-8, no byte-order
// mark) in text mode (on Windows each LF is written as CR LF), closes it and gives its
// full path. A short write deletes the file and throws failures::IOError "File not
// completely written"; other failures throw failures::IOError with the system's reason.
std::string createTempTextFile(std::string_view prefix, std::string_view suffix,
                               std::string_view utf8Text);

// The file's size and modification time; nullopt when there is no such file. Throws
// failures::IOError "<path>: <reason>" when it cannot be looked at.
std::optional<FileStamp> fileStamp(const std::string& path);

// Deletes a file; false when it could not be deleted (also when there was none).
bool deleteFile(const std::string& path);

// The folder for temporary files, without a separator at its end.
std::string tempFolder();

}  // namespace platform
