#pragma once
// The system's audio devices by name: winmm wave devices on Windows (the wave mapper
// first), PulseAudio sources and sinks on Linux.
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class Direction { Input, Output };

// The device names of one direction, in the system's order. On Linux the PulseAudio server
// is asked (none is started for the query): throws failures::IOError saying why when the
// client library is missing, or the server cannot be reached within about a second, turns
// the connection away, or does not list.
std::vector<std::string> audioDeviceNames(Direction direction);

// Whether a device is the monitor of a sink (what the sink plays, as a source).
enum class Monitor { No, Yes };

// The property that holds a device's endpoint id on Windows (winmm's function instance id,
// the MMDevice API's endpoint id).
inline constexpr const char* kEndpointIdProperty = "endpoint.id";

// One device with the properties that tell it apart from others: on Linux the server's
// device.* and api.bluez5.address properties (a monitor carries its sink's, marked as a
// monitor); on Windows its endpoint id (kEndpointIdProperty; none for the wave mapper).
// `fullName` is the device's whole name where the system cuts `name` short (Windows'
// MME names hold at most 31 characters), empty where `name` is whole.
struct AudioDevice {
  std::string name;
  std::vector<std::pair<std::string, std::string>> properties;
  Monitor monitor = Monitor::No;
  std::string fullName;
};

// The devices of one direction with their properties, in the system's order; fails as
// audioDeviceNames does.
std::vector<AudioDevice> audioDevices(Direction direction);

// Whether a device name can look like a file name (PulseAudio names hold dots), so that a
// spec equal to a device name must count as a device whatever its shape.
enum class DeviceNameShape { Plain, MayLookLikeFile };
DeviceNameShape deviceNameShape();

// What a device of one direction is called where the user chooses one: "WaveIn Device"
// and "WaveOut Device" on Windows, "PulseAudio source" and "PulseAudio sink" elsewhere.
std::string deviceChoiceName(Direction direction);

}  // namespace platform
