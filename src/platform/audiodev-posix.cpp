// Audio devices from the PulseAudio server (PipeWire's PulseAudio service included):
// input devices are the sources, monitors of sinks among them; output devices the sinks.
// A listing that cannot be had (no client library, no server, a server that hangs or turns
// the connection away) fails with the reason; there is no other source of device names
// here, as SoX lists none.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/audiodev.h"
#include "platform/pulseclient-posix.h"

namespace platform {

namespace {

// The properties that tell devices apart, as the server names them.
constexpr const char* kIdentityKeys[] = {
    "device.serial", "device.vendor.id",   "device.product.id", "device.bus_path",
    "device.bus",    "api.bluez5.address", "device.string",     "device.description"};

struct Listed {
  AudioDevice device;
  std::uint32_t index = 0;
  std::uint32_t monitorOf = PA_INVALID_INDEX;
};

struct Listing {
  const PulseApi* pa = nullptr;
  std::vector<Listed> devices;
  bool done = false;
  bool failed = false;
};

// Gathers the devices of one listing with their properties; the same for sources and sinks.
template <typename Info>
void collect(pa_context*, const Info* info, int eol, void* userdata) {
  auto* listing = static_cast<Listing*>(userdata);
  if (eol < 0) listing->failed = true;
  if (eol != 0) {
    listing->done = true;
    return;
  }
  if (!info || !info->name) return;
  Listed listed;
  listed.device.name = info->name;
  listed.index = info->index;
  if constexpr (std::is_same_v<Info, pa_source_info>) listed.monitorOf = info->monitor_of_sink;
  for (const char* key : kIdentityKeys)
    if (const char* value =
            info->proplist ? listing->pa->proplist_gets(info->proplist, key) : nullptr)
      listed.device.properties.emplace_back(key, value);
  listing->devices.push_back(std::move(listed));
}

std::vector<Listed> list(PulseSession& session, Direction direction) {
  const PulseApi& pa = session.api();
  Listing listing;
  listing.pa = &pa;
  pa_operation* op =
      direction == Direction::Input
          ? pa.context_get_source_info_list(session.context(), collect<pa_source_info>, &listing)
          : pa.context_get_sink_info_list(session.context(), collect<pa_sink_info>, &listing);
  const std::string what = "The sound server (PulseAudio) did not list its devices";
  session.await(op, listing.done, what);
  if (listing.failed) session.fail(what);
  return std::move(listing.devices);
}

}  // namespace

std::vector<AudioDevice> audioDevices(Direction direction) {
  requirePulseApi("Cannot list audio devices");
  PulseSession session;
  std::vector<Listed> listed = list(session, direction);
  std::vector<Listed> sinks;
  bool monitors = std::any_of(listed.begin(), listed.end(),
                              [](const Listed& l) { return l.monitorOf != PA_INVALID_INDEX; });
  if (monitors) sinks = list(session, Direction::Output);
  std::vector<AudioDevice> devices;
  for (Listed& l : listed) {
    if (l.monitorOf != PA_INVALID_INDEX) {
      // A monitor is known by its sink: it carries the sink's properties.
      l.device.monitor = Monitor::Yes;
      l.device.properties.clear();
      for (const Listed& sink : sinks)
        if (sink.index == l.monitorOf) l.device.properties = sink.device.properties;
    }
    devices.push_back(std::move(l.device));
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
