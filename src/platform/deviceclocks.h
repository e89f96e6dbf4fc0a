#pragma once
// How fast sound devices run against this machine's clock, each measured by a quiet record
// stream of this program's own (on a playback device, on its monitor) kept for as long as
// the device is asked about.
#include <memory>
#include <optional>
#include <string>

#include "platform/audiodev.h"

namespace platform {

class DeviceClocks {
 public:
  // Connects lazily; a server that is not there, or a system with nothing to follow this
  // way (Windows), reads as nothing measured.
  DeviceClocks();
  ~DeviceClocks();
  DeviceClocks(const DeviceClocks&) = delete;
  DeviceClocks& operator=(const DeviceClocks&) = delete;

  // Takes a reading of every followed device; to be called about once a second. Devices
  // not asked about for a while are no longer followed.
  void read();
  // The parts per million the device (as the sound server names it) runs fast (+) or slow
  // (-), once followed long enough to tell; nullopt before. Starts following it.
  std::optional<double> ppm(Direction d, const std::string& device);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
