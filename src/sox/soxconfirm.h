#pragma once
// Whether a SoX process just started is a repeater that does what the user asked: its
// streams connected on the sound server where it has device endpoints, else a process
// that stays.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corekit/errors.h"
#include "platform/process.h"
#include "sox/soxrelay.h"

namespace ondix {

class SoXRepeater;
class SoXRepeaterKind;

// How long a launch waits for what confirms it.
struct LaunchLimits {
  // Device endpoints: until every stream is connected on the sound server.
  std::chrono::milliseconds streams{5000};
  // Device endpoints where the server cannot be read (Windows): the process stays so long.
  std::chrono::milliseconds deviceAlive{500};
  // Files and pipes only: the process stays so long.
  std::chrono::milliseconds alive{200};
  // Between two readings of the server, the wait for the process's end.
  std::chrono::milliseconds reading{20};
};

// A SoX process just started.
struct StartedSoX {
  int pid = 0;
  std::chrono::steady_clock::time_point started;
  std::shared_ptr<LaunchOutput> output;
  // The failure "SoX process run failure: <the launch as a line> (<why>)" for SoX's output
  // and what Ondix adds ("" for nothing).
  std::function<corekit::ValueError(const std::vector<std::string>& output,
                                    const std::string& added)>
      failure;
};

// Waits for the event that settles the launch and gives the repeater, its held output then
// passed on: with a device endpoint, until the health reading finds its streams connected
// and the process has stayed `deviceAlive` since its start (where that reading is not
// measured, that alone; with a file or pipe for output, also `alive` after the capture
// connected, as SoX opens its output last); with
// files and pipes alone, until it has stayed `alive` after its start. Throws the launch's
// failure with SoX's words when the process ends first, and when the streams are not
// connected in `streams` (the process is ended then, and the failure says why). Ctrl+C
// passes as KeyboardInterrupt, the output then passed on.
std::shared_ptr<SoXRepeater> confirmLaunch(const SoXRepeaterKind& kind, const StartedSoX& started,
                                           const LaunchLimits& limits = {});

}  // namespace ondix
