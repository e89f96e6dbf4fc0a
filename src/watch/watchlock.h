#pragma once
// One watcher per file and user: a lock in the user's settings folder, held while the
// watcher lives, with the holder's process id in a file beside it.
#include <optional>
#include <string>

#include "platform/filelock.h"

namespace ondix::watch {

class WatchLock {
 public:
  // Takes the lock of `file` (a full path) in `folder`. Throws CommandError "<file> is
  // watched already, by process <pid>" while another watcher holds it, and the lock's own
  // IOError when it cannot be taken for another reason.
  WatchLock(const std::string& folder, const std::string& file);
  // Deletes the process id file, then lets go of the lock.
  ~WatchLock();
  WatchLock(const WatchLock&) = delete;
  WatchLock& operator=(const WatchLock&) = delete;

 private:
  std::string pidFile_;
  std::optional<platform::FileLock> lock_;
};

// The name both files of `file`'s lock begin with: "watch-" and 16 hexadecimal digits
// of a hash of the full path.
std::string watchLockName(const std::string& file);

}  // namespace ondix::watch
