#pragma once
// The system's audio devices by name: winmm wave devices on Windows (the wave mapper
// first), PulseAudio sources and sinks on Linux.
#include <string>
#include <vector>

namespace platform {

enum class Direction { Input, Output };

// The device names of one direction, in the system's order. On Linux the PulseAudio server
// is asked (none is started for the query): throws failures::IOError saying why when the
// client library is missing, or the server cannot be reached within about a second, turns
// the connection away, or does not list.
std::vector<std::string> audioDeviceNames(Direction direction);

}  // namespace platform
