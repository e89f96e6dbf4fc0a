// Audio devices from the PulseAudio server (PipeWire's PulseAudio service included):
// input devices are the sources, monitors of sinks among them; output devices the sinks.
// A listing that cannot be had (no client library, no server, a server that hangs or turns
// the connection away) fails with the reason; there is no other source of device names
// here, as SoX lists none.
#include <string>

#include "platform/audiodev.h"
#include "platform/pulseclient-posix.h"

namespace platform {

std::vector<AudioDevice> audioDevices(Direction direction) {
  requirePulseApi("Cannot list audio devices");
  PulseSession session;
  // A monitor is known by its sink: it carries the sink's properties.
  PulseLists lists = session.list(
      direction == Direction::Input ? PulseList::Sources | PulseList::Sinks : PulseList::Sinks,
      "The sound server (PulseAudio) did not list its devices");
  std::vector<AudioDevice> devices;
  for (PulseDevice& d : direction == Direction::Input ? lists.sources : lists.sinks) {
    if (d.name.empty()) continue;
    AudioDevice device;
    device.name = std::move(d.name);
    device.properties = std::move(d.identity);
    if (d.monitorOf != PA_INVALID_INDEX) {
      device.monitor = Monitor::Yes;
      const PulseDevice* sink = deviceAt(lists.sinks, d.monitorOf);
      device.properties = sink ? sink->identity : decltype(device.properties){};
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

std::vector<std::string> audioDeviceNames(Direction direction) {
  std::vector<std::string> names;
  for (AudioDevice& device : audioDevices(direction)) names.push_back(std::move(device.name));
  return names;
}

DeviceNameShape deviceNameShape() { return DeviceNameShape::MayLookLikeFile; }

std::string deviceChoiceName(Direction direction) {
  return direction == Direction::Input ? "PulseAudio source" : "PulseAudio sink";
}

}  // namespace platform
