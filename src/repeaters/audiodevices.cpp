#include "repeaters/audiodevices.h"

namespace ondix {

std::vector<std::string> deviceNameList(platform::Direction direction) {
  return platform::audioDeviceNames(direction);
}

}  // namespace ondix
