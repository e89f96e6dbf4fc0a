#include "repeaters/launchbatch.h"

#include <algorithm>

#include "corekit/errors.h"
#include "corekit/terminal.h"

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

std::vector<LaunchBatch::Failure> LaunchBatch::settle() {
  std::vector<Pending> pending = std::move(pending_);
  pending_.clear();
  std::vector<Failure> failures;
  if (pending.empty()) return failures;
  Clock::time_point last = pending.front().due;
  for (const auto& p : pending) last = std::max(last, p.due);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(last - Clock::now());
  if (left.count() > 0) corekit::pause(static_cast<int>(left.count()));
  for (const auto& p : pending) {
    try {
      p.check();
    } catch (const std::exception& e) {
      if (corekit::passesThrough(e)) throw;
      failures.push_back({p.owner, std::current_exception()});
    } catch (...) {
      failures.push_back({p.owner, std::current_exception()});
    }
  }
  return failures;
}

}  // namespace ondix
