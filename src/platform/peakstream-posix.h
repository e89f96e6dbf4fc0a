#pragma once
// A level meter's record stream: tied to one playback stream (sink input) and read from
// its sink's monitor with the server's peak detection, as volume meters read it.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/pulseclient-posix.h"

namespace platform {

class PeakStream {
 public:
  // Peaks a second: each arrives as one value, so a meter follows sound within 40 ms.
  static constexpr std::uint32_t kPeakRate = 25;

  // Opens the stream, named `name` to the server; when it cannot be set up, setUpFailure
  // says what failed and why.
  PeakStream(PulseSession& session, std::uint32_t sinkInput, const std::string& monitorSource,
             const char* name);
  // Disconnects and releases the stream.
  ~PeakStream();
  PeakStream(const PeakStream&) = delete;
  PeakStream& operator=(const PeakStream&) = delete;

  // "the record stream could not be <made, tied to the playback stream, connected to
  // MONITOR>: <the server's reason>"; empty when it was set up.
  const std::string& setUpFailure() const { return setUpFailure_; }
  // Connected and giving values.
  bool ready() const;
  // Not set up, or ended by the server.
  bool failed() const;
  // The highest value that arrived since the last call; nullopt when none did.
  std::optional<float> take();

 private:
  // Disconnects and releases the stream, once.
  void close();

  const PulseApi& pa_;
  pa_stream* stream_ = nullptr;
  std::string setUpFailure_;
};

// A peak value in dBFS, never below kQuietestDb (digital silence).
double peakDecibels(float peak);

}  // namespace platform
