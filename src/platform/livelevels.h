#pragma once
// A standing connection to the sound server for a live view: it tells when streams or
// modules come and go, and reads the peaks of chosen owners' playback streams as they
// come, as volume meters read them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/soundstreams.h"
#include "platform/streamvolume.h"

namespace platform {

class LiveLevels {
 public:
  // Connects; throws failures::IOError when no server answers, UnsupportedError on a
  // system whose repeaters' streams are not reached one by one (Windows).
  LiveLevels();
  ~LiveLevels();
  LiveLevels(const LiveLevels&) = delete;
  LiveLevels& operator=(const LiveLevels&) = delete;

  // The server as it names itself, with its version ("pulseaudio 16.1").
  std::string serverName() const;
  // Meters the playback stream of each of these owners from now on (a stream already
  // metered keeps its meter), and no others; returns each one's volume now (nullopt where
  // it has no playback stream). Connects again first when the connection has failed (and
  // takeChanges then tells a change). Throws failures::IOError when the server fails; the
  // next call asks it again.
  std::vector<std::optional<StreamVolume>> follow(const std::vector<StreamOwner>& owners);
  // Takes in what the server sent; true when a stream or module came or went since the
  // last call.
  bool takeChanges();
  // The highest peak in dBFS (never below kQuietestDb) of each followed owner's playback
  // stream since the last call, in follow's order; nullopt where none came.
  std::vector<std::optional<double>> takePeaks();
  // False once the connection has failed, until follow connects again.
  bool connected() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
