/*
 * Collects the checks and follow-up actions of several launches and runs them after one shared
 * wait. The openBatch pointer is how launching code finds the current batch; each batch stores the
 * one open before it and puts it back when destroyed, so batches must close in the reverse order
 * of opening.
 */
#include "repeaters/launchbatch.h"

#include <algorithm>
#include <utility>

#include "corekit/errors.h"
#include "corekit/terminal.h"
#include "platform/soundstreams.h"

namespace ondix {

namespace {

LaunchBatch* openBatch = nullptr;

}  // namespace

LaunchBatch::LaunchBatch() : previous_(openBatch) { openBatch = this; }

LaunchBatch::~LaunchBatch() { openBatch = previous_; }

LaunchBatch* LaunchBatch::open() { return openBatch; }

void LaunchBatch::defer(Clock::time_point due, std::function<void()> check) {
  pending_.push_back({owner_, due, std::move(check)});
}

void LaunchBatch::whenConfirmed(std::function<void()> action) {
  if (LaunchBatch* batch = open())
    batch->actions_.push_back({batch->owner_, std::move(action)});
  else
    action();
}

std::vector<LaunchBatch::Failure> LaunchBatch::settle() {
  // Both lists are taken out first, so the batch is empty even if settle is left by an exception.
  std::vector<Pending> pending = std::exchange(pending_, {});
  std::vector<Action> actions = std::exchange(actions_, {});
  std::vector<Failure> failures;
  auto failed = [&](std::size_t owner) {
    return std::any_of(failures.begin(), failures.end(),
                       [owner](const Failure& f) { return f.owner == owner; });
  };
  auto run = [&](std::size_t owner, const std::function<void()>& step) {
    // An owner's first failure skips its remaining checks and its actions, so nothing is saved for
    // a launch that failed.
    if (failed(owner)) return;
    try {
      step();
    } catch (const std::exception& e) {
      if (corekit::passesThrough(e)) throw;
      failures.push_back({owner, std::current_exception()});
    } catch (...) {
      failures.push_back({owner, std::current_exception()});
    }
  };
  if (!pending.empty()) {
    Clock::time_point last = pending.front().due;
    for (const auto& p : pending) last = std::max(last, p.due);
    // Rounded up, because cutting 2.3 ms down to 2 would start the checks before the last one is
    // due.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(last - Clock::now());
    if (left.count() > 0) corekit::pause(static_cast<int>(left.count()));
  }
  {
    // Every launch is made and due: one reading of the sound server answers every check
    // that looks at it (a check that looks again gets a newer one).
    platform::SharedSoundReading reading;
    for (const auto& p : pending) run(p.owner, p.check);
  }
  // Actions wait for all checks, since an owner may have several and a later one can still fail.
  for (const auto& a : actions) run(a.owner, a.action);
  return failures;
}

}  // namespace ondix
