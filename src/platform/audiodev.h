#pragma once
// The system's audio devices by name: winmm wave devices on Windows (the wave mapper
// first), PulseAudio sources and sinks on Linux.
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class Direction { Input, Output };

// The device names of one direction, in the system's order; nullopt when the system has
// no device library to ask (the caller then falls back to asking SoX). On Linux that is
// when no PulseAudio server answers within a few seconds (none is started for the query).
std::optional<std::vector<std::string>> audioDeviceNames(Direction direction);

}  // namespace platform
