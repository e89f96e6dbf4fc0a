// Reading and replacing a file's content on Windows: a temporary file beside the real
// file, given its attributes, then moved over it.
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

#include "failures/failures.h"
#include "platform/filecontent.h"
#include "platform/filecontentread.h"
#include "platform/syserror.h"
#include "platform/utf16.h"

namespace platform {

namespace {

std::wstring tempName(const std::wstring& target) {
  std::random_device rd;
  std::wostringstream name;
  name << target << L".tmp" << std::hex << rd() << rd();
  return name.str();
}

// Puts `temp` in the place of `target` with the target's attributes; false with the
// error code in GetLastError(). (ReplaceFileW would keep more, but leaves files of its own
// behind when it fails, and fails whenever a reader has the file open.)
bool putInPlace(const std::wstring& temp, const std::wstring& target) {
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept))
    SetFileAttributesW(temp.c_str(), attributes & kept);
  return MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool isBusy(DWORD e) {
  return e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION;
}

}  // namespace

std::string readFileContent(const std::string& path) {
  // While another process replaces the file, opening it is denied for a moment.
  int error = 0;
  for (int attempt = 0;; ++attempt) {
    if (auto content = tryReadFileContent(path, error)) return *content;
    if (error != EACCES || attempt == 40) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw failures::IOError(readFailure(path, error));
}

bool isReadOnly(const std::string& path) {
  DWORD attributes = GetFileAttributesW(toWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
}

void replaceFileContent(const std::string& path, const std::string& content) {
  const std::string target = linkTarget(path);
  const std::wstring wideTarget = toWide(target);
  DWORD attributes = GetFileAttributesW(wideTarget.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw failures::IOError(target + ": " +
                            std::make_error_code(std::errc::is_a_directory).message());
  if (isReadOnly(target))
    throw failures::IOError(target + ": the file is read-only; the change was not saved");

  const std::wstring temp = tempName(wideTarget);
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw failures::IOError(target + ": " + systemErrorText(GetLastError()));
  DWORD error = 0;
  DWORD written = 0;
  if (!WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
      written != content.size() || !FlushFileBuffers(h))
    error = GetLastError();
  CloseHandle(h);
  if (!error) {
    // A reader that has the file open for a moment keeps it from being replaced; wait a
    // little for it to finish.
    for (int attempt = 0;; ++attempt) {
      if (putInPlace(temp, wideTarget)) return;
      error = GetLastError();
      if (!isBusy(error) || attempt == 40) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  DeleteFileW(temp.c_str());
  throw failures::IOError(target + ": " + systemErrorText(error ? error : ERROR_WRITE_FAULT));
}

}  // namespace platform
