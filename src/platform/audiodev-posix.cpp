// Audio devices from the PulseAudio server (PipeWire's PulseAudio service included):
// input devices are the sources, monitors of sinks among them; output devices the sinks.
// A listing that cannot be had (no client library, no server, a server that hangs or turns
// the connection away) fails with the reason; there is no other source of device names
// here, as SoX lists none.
#include <string>

#include "platform/audiodev.h"
#include "platform/pulseclient-posix.h"

namespace platform {

namespace {

struct Listing {
  std::vector<std::string> names;
  bool done = false;
  bool failed = false;
};

// Gathers the names of one listing; the same for sources and sinks.
template <typename Info>
void collectNames(pa_context*, const Info* info, int eol, void* userdata) {
  auto* listing = static_cast<Listing*>(userdata);
  if (eol < 0) listing->failed = true;
  if (eol != 0) {
    listing->done = true;
    return;
  }
  if (info && info->name) listing->names.emplace_back(info->name);
}

}  // namespace

std::vector<std::string> audioDeviceNames(Direction direction) {
  requirePulseApi("Cannot list audio devices");
  PulseSession session;
  const PulseApi& pa = session.api();
  Listing listing;
  pa_operation* op =
      direction == Direction::Input
          ? pa.context_get_source_info_list(session.context(), collectNames<pa_source_info>,
                                            &listing)
          : pa.context_get_sink_info_list(session.context(), collectNames<pa_sink_info>, &listing);
  const std::string what = "The sound server (PulseAudio) did not list its devices";
  session.await(op, listing.done, what);
  if (listing.failed) session.fail(what);
  return std::move(listing.names);
}

DeviceNameShape deviceNameShape() { return DeviceNameShape::MayLookLikeFile; }

std::string deviceChoiceName(Direction direction) {
  return direction == Direction::Input ? "PulseAudio source" : "PulseAudio sink";
}

}  // namespace platform
