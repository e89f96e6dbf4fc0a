// FileLock on Windows: LockFileEx on an open lock file; the lock belongs to the handle,
// so two opens in one process exclude each other too.
#include <windows.h>

#include "failures/failures.h"
#include "platform/filelock.h"
#include "platform/filelockwait.h"
#include "platform/syserror.h"
#include "platform/utf16.h"

namespace platform {

FileLock::FileLock(const std::string& path, std::chrono::milliseconds patience,
                   const std::function<void()>& whileWaiting) {
  const std::wstring wide = toWide(path);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)  // a lock needs no writing
    h = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw failures::IOError("cannot open the lock file " + path + ": " +
                            systemErrorText(GetLastError()));
  try {
    waitForLock(path, patience, whileWaiting, [h, &path] {
      OVERLAPPED at{};
      if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return true;
      DWORD e = GetLastError();
      if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return false;
      throw failures::IOError("cannot lock the lock file " + path + ": " + systemErrorText(e));
    });
  } catch (...) {
    CloseHandle(h);
    throw;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

FileLock::~FileLock() {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
}

}  // namespace platform
