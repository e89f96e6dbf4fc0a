#pragma once
// posix_spawn's file actions and attributes, destroyed with their owner: shared by the
// ways this system starts programs.
#include <signal.h>
#include <spawn.h>

namespace platform {

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Attributes of a child that starts with no signal blocked and every signal at its default
// action, except `keptSignal` (0: none), which keeps the disposition the parent gives it.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(short extraFlags, int keptSignal = 0) {
    posix_spawnattr_init(&attr_);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attr_, &noSignals);
    sigset_t defaults;
    sigfillset(&defaults);
    if (keptSignal != 0) sigdelset(&defaults, keptSignal);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace platform
