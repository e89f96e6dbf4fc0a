#include "sox/soxrelay.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "repeaters/repeatersays.h"

namespace ondix {

namespace {

enum class Holding { Held, Released, Taken };
constexpr std::size_t kMostHeld = 200;

class RelayState : public LaunchOutput {
 public:
  void release() override {
    std::lock_guard<std::mutex> guard(lock_);
    for (const std::string& line : held_) print(line);
    held_.clear();
    holding_ = Holding::Released;
  }

  std::vector<std::string> take(std::chrono::milliseconds wait) override {
    std::unique_lock<std::mutex> guard(lock_);
    ended_.wait_for(guard, wait, [&] { return done_; });
    holding_ = Holding::Taken;
    if (held_.empty() && status_)
      held_.push_back("it ended at once with status " + std::to_string(*status_) +
                      ", saying nothing");
    return std::move(held_);
  }

  // A line from the reading thread.
  void line(std::string text) {
    std::lock_guard<std::mutex> guard(lock_);
    if (holding_ == Holding::Held) {
      // A launch whose check never comes (its batch was given up) holds only the last
      // lines, not a chatty process's whole output.
      if (held_.size() == kMostHeld) held_.erase(held_.begin());
      held_.push_back(std::move(text));
    } else if (holding_ == Holding::Released)
      print(text);
  }

  // The output has ended, and the process with `status` when it is known.
  void end(std::optional<int> status) {
    std::lock_guard<std::mutex> guard(lock_);
    status_ = status;
    done_ = true;
    ended_.notify_all();
  }

 private:
  static void print(const std::string& text) { repeaterSays("SoX", text); }

  std::mutex lock_;
  std::condition_variable ended_;
  bool done_ = false;          // the output has ended
  std::optional<int> status_;  // the exit status, once the process has ended
  Holding holding_ = Holding::Held;
  std::vector<std::string> held_;
};

void passOutput(std::unique_ptr<platform::ChildProcess> child, std::shared_ptr<RelayState> state) {
  try {
    while (auto line = child->readLine()) {
      if (!line->empty() && line->back() == '\r') line->pop_back();
      state->line(std::move(*line));
    }
    // The output ends with the process, unless a program it started holds it open.
    int status = child->wait();
    state->end(status);
  } catch (...) {
    // A relay has no one to report to; the process goes on without it.
    state->end(std::nullopt);
  }
}

}  // namespace

std::shared_ptr<LaunchOutput> relayOutput(std::unique_ptr<platform::ChildProcess> child) {
  prepareRepeaterSays();
  auto state = std::make_shared<RelayState>();
  std::thread(passOutput, std::move(child), state).detach();
  return state;
}

}  // namespace ondix
