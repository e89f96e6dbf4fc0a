#pragma once
// Notice of changes to the system's audio devices: PulseAudio's subscription to sink and
// source events on Linux, a comparison of winmm's device lists on Windows; where the
// notifications cannot be had, a poll that reports a possible change every two seconds.
#include <chrono>
#include <memory>

namespace platform {

enum class DeviceWake { Timeout, Changed, Stop };
enum class DeviceNotice { Notifications, Polling };

class DeviceWatch {
 public:
  // Starts watching (connecting to the sound server where there is one); never fails:
  // without notifications it polls.
  static std::unique_ptr<DeviceWatch> create();
  virtual ~DeviceWatch() = default;
  // Waits at most `most`: Changed as soon as the devices changed (or, when polling, may
  // have), Stop when stopRequested() became true, else Timeout.
  virtual DeviceWake wait(std::chrono::milliseconds most) = 0;
  // How changes are noticed at the moment.
  virtual DeviceNotice notice() const = 0;
};

}  // namespace platform
