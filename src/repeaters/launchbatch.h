#pragma once
// Launches confirmed together: while a LaunchBatch is open, a kind whose launch waits a
// moment before it checks its new repeater hands that check to the batch instead, so that
// many launches cost one wait rather than one each.
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace ondix {

class LaunchBatch {
 public:
  using Clock = std::chrono::steady_clock;

  // A failed check: the owner that was set when its launch started, and its failure.
  struct Failure {
    std::size_t owner = 0;
    std::exception_ptr failure;
  };

  // Opens the batch: launches from now on defer their checks to it (a batch opened inside
  // another is the open one until it closes).
  LaunchBatch();
  // Closes it; checks not settled are dropped.
  ~LaunchBatch();
  LaunchBatch(const LaunchBatch&) = delete;
  LaunchBatch& operator=(const LaunchBatch&) = delete;

  // The open batch, or nullptr (launches then check at once).
  static LaunchBatch* open();

  // Tags the checks deferred from now on (the caller's index of the launch).
  void setOwner(std::size_t owner) { owner_ = owner; }
  // For kinds: `check` confirms one launch no earlier than `due`, throwing its failure.
  void defer(Clock::time_point due, std::function<void()> check);
  // For launchers: `action` (saving what was launched, say) runs once the checks of the
  // current owner have passed: at once when no batch is open, at settle otherwise, where
  // its failure is the owner's.
  static void whenConfirmed(std::function<void()> action);
  // Waits once, until the last check is due (Ctrl+C passes as KeyboardInterrupt), runs
  // every check in the order deferred, then the actions of the owners whose checks all
  // passed, and gives the failures (one an owner at most); the batch is empty after.
  std::vector<Failure> settle();

 private:
  struct Pending {
    std::size_t owner;
    Clock::time_point due;
    std::function<void()> check;
  };
  struct Action {
    std::size_t owner;
    std::function<void()> action;
  };
  std::vector<Pending> pending_;
  std::vector<Action> actions_;
  std::size_t owner_ = 0;
  LaunchBatch* previous_;
};

}  // namespace ondix
