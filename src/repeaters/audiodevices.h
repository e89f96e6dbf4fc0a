#pragma once
// The system's audio device names for the repeater kinds: the platform's device library,
// or where there is none, what the SoX program reports.
#include <memory>
#include <string>
#include <vector>

#include "platform/audiodev.h"

namespace ondix {

// The input or output device names, in the system's order, enumerated afresh (or, while
// a OneDeviceQuery lives on this thread, as it first had them). A failure of the system's
// device library (on Linux, an unreachable sound server) stays a failure.
std::vector<std::string> deviceNameList(platform::Direction direction);

// While one lives, deviceNameList on this thread asks the system once per direction and
// answers later calls with the same names, or after a failure with that same failure at
// once, so that one launch waits for a sound server that does not answer only once. An
// inner one made while another lives changes nothing.
class OneDeviceQuery {
 public:
  OneDeviceQuery();
  ~OneDeviceQuery();
  OneDeviceQuery(const OneDeviceQuery&) = delete;
  OneDeviceQuery& operator=(const OneDeviceQuery&) = delete;
  struct Answers;

 private:
  std::unique_ptr<Answers> answers_;
};

// The SoX query, for a system without a device library: runs "sox -V6" against a Core
// Audio device that does not exist and reads the names of the devices SoX lists (no other
// SoX driver lists them). Fails when the SoX program cannot be started.
std::vector<std::string> soxDeviceNames(platform::Direction direction);

// The device names that SoX's verbose output of one query lists, in the order SoX gives
// them (each query lists the devices of its own direction).
std::vector<std::string> parseSoxDeviceNames(const std::string& output);

}  // namespace ondix
