#pragma once
// The system's audio device names for the repeater kinds, from the platform's device
// library.
#include <string>
#include <vector>

#include "platform/audiodev.h"

namespace ondix {

// The input or output device names, in the system's order, enumerated afresh. A failure
// of the system's device library (on Linux, an unreachable sound server) stays a failure.
std::vector<std::string> deviceNameList(platform::Direction direction);

}  // namespace ondix
