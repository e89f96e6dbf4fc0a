#pragma once
// The system's audio devices by name: winmm wave devices on Windows (the wave mapper
// first), PulseAudio sources and sinks on Linux.
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class Direction { Input, Output };

// The device names of one direction, in the system's order; nullopt when the system has
// no device library to ask (the caller then falls back to asking SoX; Windows and Linux
// both have one). On Linux the PulseAudio server is asked (none is started for the query):
// throws failures::IOError saying why when the client library is missing, or the server
// cannot be reached within about a second, turns the connection away, or does not list.
std::optional<std::vector<std::string>> audioDeviceNames(Direction direction);

}  // namespace platform
