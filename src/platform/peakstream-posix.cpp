/*
 * Records a sink's monitor, narrowed to one sink input, as single-channel floats and reduces them
 * to one peak per take. When a set-up step fails, the constructor keeps the reason and leaves
 * stream_ null, which ready and failed check before they ask for the stream's state.
 */
#include "platform/peakstream-posix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

PeakStream::PeakStream(PulseSession& session, std::uint32_t sinkInput,
                       const std::string& monitorSource, const char* name)
    : pa_(session.api()) {
  auto setUpFailed = [&](const std::string& what) {
    const char* why = pa_.strerror(pa_.context_errno(session.context()));
    setUpFailure_ = "the record stream could not be " + what + ": " + (why ? why : "unknown error");
  };
  pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kPeakRate, 1};
  stream_ = pa_.stream_new(session.context(), name, &spec, nullptr);
  if (!stream_) {
    setUpFailed("made");
    return;
  }
  pa_buffer_attr attr;
  // All bits set is PulseAudio's mark for a server default; only fragsize is then chosen, one
  // float, so that peaks are not held back to fill a larger fragment.
  std::memset(&attr, 0xff, sizeof attr);
  attr.fragsize = sizeof(float);
  auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                     PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
  // Has to come before the connect, since PulseAudio takes this restriction only on an unconnected
  // stream.
  if (pa_.stream_set_monitor_stream(stream_, sinkInput) < 0)
    setUpFailed("tied to the playback stream");
  else if (pa_.stream_connect_record(stream_, monitorSource.c_str(), &attr, flags) < 0)
    setUpFailed("connected to " + monitorSource);
  else
    return;
  close();
}

PeakStream::~PeakStream() { close(); }

void PeakStream::close() {
  if (!stream_) return;
  if (pa_.stream_get_state(stream_) != PA_STREAM_UNCONNECTED) pa_.stream_disconnect(stream_);
  pa_.stream_unref(stream_);
  stream_ = nullptr;
}

bool PeakStream::ready() const {
  return stream_ && pa_.stream_get_state(stream_) == PA_STREAM_READY;
}

bool PeakStream::failed() const {
  return !stream_ || !PA_STREAM_IS_GOOD(pa_.stream_get_state(stream_));
}

std::optional<float> PeakStream::take() {
  std::optional<float> peak;
  if (!ready()) return peak;
  const void* data = nullptr;
  size_t bytes = 0;
  while (pa_.stream_peek(stream_, &data, &bytes) == 0 && bytes > 0) {
    // Null data with a byte count is a hole in the recording: it has no values, but must still be
    // dropped for peek to move on.
    if (data) {
      const auto* values = static_cast<const float*>(data);
      for (size_t k = 0; k < bytes / sizeof(float); ++k)
        peak = std::max(peak.value_or(0.0f), std::fabs(values[k]));
    }
    pa_.stream_drop(stream_);
  }
  return peak;
}

double peakDecibels(float peak) {
  // The logarithm of 0 has no finite value. Otherwise 1.0 gives 0 dB and 0.1 gives -20 dB, before
  // the floor is applied.
  if (peak <= 0.0f) return kQuietestDb;
  return std::max(kQuietestDb, 20.0 * std::log10(static_cast<double>(peak)));
}

}  // namespace platform
