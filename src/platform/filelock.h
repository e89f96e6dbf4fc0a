#pragma once
// An exclusive lock between processes, taken on a lock file and held while the object
// lives. Two locks on the same file exclude each other, also within one process.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class FileLock {
 public:
  // Takes the lock on the file at `path`, which is created when missing and stays when the
  // lock ends. Waits up to `patience` while another holder has it, calling `whileWaiting`
  // (which may throw to give up) between tries. Throws IOError "the lock file <path> is
  // held by another process; gave up after N s", or "cannot open the lock file <path>:
  // <reason>".
  FileLock(const std::string& path, std::chrono::milliseconds patience,
           const std::function<void()>& whileWaiting = {});
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::intptr_t handle_;  // the open lock file (a descriptor or a system handle)
};

}  // namespace platform
