/*
 * Keeps a second watcher off a file with a lock file and a process id file, both named by a hash
 * of the file's path. The lock alone decides who watches; the id only lets the refusal name the
 * holder.
 */
#include "watch/watchlock.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <thread>

#include "corekit/errors.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/tempfile.h"

namespace ondix::watch {

namespace {

// A watcher that has just taken the lock writes its process id right after; a second
// one looks this many times, this far apart, before it gives the lock's own failure.
constexpr int kPidLooks = 20;
// Twenty looks 50 ms apart make about one second at most.
constexpr auto kPidPause = std::chrono::milliseconds(50);

std::string inFolder(const std::string& folder, const std::string& name) {
  return platform::fromPath(platform::toPath(folder) / platform::toPath(name));
}

std::optional<long> holderOf(const std::string& pidFile) {
  std::ifstream in(platform::toPath(pidFile));
  long pid = 0;
  // A file that is absent, still empty or without a positive number gives nullopt, so the caller
  // looks again.
  if (in >> pid && pid > 0) return pid;
  return std::nullopt;
}

}  // namespace

std::string watchLockName(const std::string& file) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  // The bytes are hashed as given, so two spellings of one path get different names; callers pass
  // the full path.
  for (unsigned char c : file) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // Sixteen hex digits and the terminator.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("watch-") + hex;
}

WatchLock::WatchLock(const std::string& folder, const std::string& file) {
  std::string base = watchLockName(file);
  pidFile_ = inFolder(folder, base + ".pid");
  try {
    lock_.emplace(inFolder(folder, base + ".lock"), std::chrono::milliseconds(0));
  } catch (const corekit::IOError&) {
    for (int look = 0; look < kPidLooks; ++look) {
      if (auto pid = holderOf(pidFile_))
        throw corekit::CommandError(file + " is watched already, by process " +
                                    std::to_string(*pid));
      std::this_thread::sleep_for(kPidPause);
    }
    throw;
  }
  // Written only with the lock held, so a refused watcher does not overwrite the holder's id.
  std::ofstream out(platform::toPath(pidFile_), std::ios::trunc);
  out << platform::currentProcessId() << '\n';
}

WatchLock::~WatchLock() {
  // Deleted before the lock is let go; the other way round, it could remove the id of the next
  // holder.
  platform::deleteFile(pidFile_);
  lock_.reset();
}

}  // namespace ondix::watch
