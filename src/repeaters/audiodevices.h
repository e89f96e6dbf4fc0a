#pragma once
// The system's audio device names for the repeater kinds, from the platform's device
// library.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audiodev.h"
#include "repeaters/deviceidentity.h"

namespace ondix {

// The input or output device names, in the system's order, enumerated afresh (or, while
// a OneDeviceQuery lives on this thread, as it first had them). A failure of the system's
// device library (on Linux, an unreachable sound server) stays a failure.
std::vector<std::string> deviceNameList(platform::Direction direction);

// The same devices with their identities (deviceidentity.h), from the same listing.
std::vector<IdentifiedDevice> identifiedDeviceList(platform::Direction direction);

// While one lives, the device lists of this thread are its own instead of the system's (for
// tests: a world of devices without a sound system). An inner one takes over until it goes.
class StandInDevices {
 public:
  using Lists = std::function<std::vector<platform::AudioDevice>(platform::Direction)>;
  explicit StandInDevices(Lists lists);
  ~StandInDevices();
  StandInDevices(const StandInDevices&) = delete;
  // The devices of one direction: the innermost stand-in's, else the system's.
  static std::vector<platform::AudioDevice> list(platform::Direction direction);
  StandInDevices& operator=(const StandInDevices&) = delete;

 private:
  Lists lists_;
  const StandInDevices* outer_;
};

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

}  // namespace ondix
