// Device changes on Windows: winmm's input and output device lists are compared once a
// second (a few cheap calls); a difference wakes the waiter. Waits are cut in short
// slices so that a stop request is seen soon.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/audiodev.h"
#include "platform/devicewatch.h"
#include "platform/stoprequest.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kListInterval = std::chrono::seconds(1);
constexpr auto kSlice = std::chrono::milliseconds(100);

std::vector<std::string> allDevices() {
  std::vector<std::string> all;
  try {
    for (Direction d : {Direction::Input, Direction::Output}) {
      auto names = audioDeviceNames(d);
      all.insert(all.end(), names.begin(), names.end());
      all.push_back("");  // keeps the two lists apart
    }
  } catch (...) {
    all.clear();
  }
  return all;
}

class ListDeviceWatch : public DeviceWatch {
 public:
  ListDeviceWatch() : last_(allDevices()), nextList_(Clock::now() + kListInterval) {}

  DeviceWake wait(std::chrono::milliseconds most) override {
    auto deadline = Clock::now() + most;
    for (;;) {
      if (stopRequested()) return DeviceWake::Stop;
      auto now = Clock::now();
      if (now >= nextList_) {
        nextList_ = now + kListInterval;
        auto current = allDevices();
        if (current != last_) {
          last_ = std::move(current);
          return DeviceWake::Changed;
        }
      }
      if (now >= deadline) return DeviceWake::Timeout;
      auto slice = std::min<Clock::duration>({deadline - now, nextList_ - now, kSlice});
      Sleep(static_cast<DWORD>(std::max<long long>(
          1, std::chrono::duration_cast<std::chrono::milliseconds>(slice).count())));
    }
  }

  DeviceNotice notice() const override { return DeviceNotice::Polling; }

 private:
  std::vector<std::string> last_;
  Clock::time_point nextList_;
};

}  // namespace

std::unique_ptr<DeviceWatch> DeviceWatch::create() { return std::make_unique<ListDeviceWatch>(); }

}  // namespace platform
