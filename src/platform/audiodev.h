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

// Whether a device name can look like a file name (PulseAudio names hold dots), so that a
// spec equal to a device name must count as a device whatever its shape.
enum class DeviceNameShape { Plain, MayLookLikeFile };
DeviceNameShape deviceNameShape();

// What a device of one direction is called where the user chooses one: "WaveIn Device"
// and "WaveOut Device" on Windows, "PulseAudio source" and "PulseAudio sink" elsewhere.
std::string deviceChoiceName(Direction direction);

}  // namespace platform
