#include "sox/soxconfirm.h"

#include <algorithm>

#include "corekit/terminal.h"
#include "repeaters/repeaterhealth.h"
#include "sox/soxprocess.h"
#include "sox/soxrepeater.h"

namespace ondix {

namespace {

using Clock = std::chrono::steady_clock;

// How long the output of a process that has ended may take to end too: a program it
// started (a pipe's command) may hold the output open after it.
constexpr auto kOutputEnd = std::chrono::milliseconds(300);
// A wait for the process's end is cut into slices this long, to notice Ctrl+C.
constexpr auto kSlice = std::chrono::milliseconds(50);
constexpr int kTerminateGraceMilliseconds = 2000;
// Between two looks at a process whose new program is still being set up.
constexpr auto kSetUpPause = std::chrono::milliseconds(2);

// Waits until the process is gone or `deadline` passes; Ctrl+C throws KeyboardInterrupt.
platform::ProcessFate awaitGone(int pid, Clock::time_point deadline) {
  for (;;) {
    corekit::checkInterrupt();
    Clock::time_point until = std::min(deadline, Clock::now() + kSlice);
    if (platform::awaitProcessGone(pid, until) == platform::ProcessFate::Gone)
      return platform::ProcessFate::Gone;
    if (until >= deadline) return platform::ProcessFate::Running;
  }
}

std::string seconds(std::chrono::milliseconds ms) {
  std::string text = std::to_string(ms.count() / 1000);
  if (ms.count() % 1000) text += "." + std::to_string(ms.count() % 1000 / 100);
  return text + " s";
}

std::shared_ptr<SoXRepeater> confirmed(const StartedSoX& started,
                                       std::shared_ptr<SoXRepeater> repeater) {
  started.output->release();
  return repeater;
}

// Confirms what the launch can see: the process's stay (Ctrl+C passes the output on).
std::shared_ptr<SoXRepeater> settle(const SoXRepeaterKind& kind, const StartedSoX& started,
                                    const LaunchLimits& limits) {
  auto ended = [&](const std::string& added) {
    return started.failure(started.output->take(kOutputEnd), added);
  };
  // Just started, the process may not show its command line yet: the system lets the
  // spawn return while the new program is being set up.
  std::optional<platform::ProcessInfo> process;
  const Clock::time_point setUp = started.started + limits.streams;
  for (;;) {
    process = findSoXProcessById(started.pid);
    if (!process) throw ended("");
    if (process->commandLine.find(soxMarkerNeedle()) != std::string::npos) break;
    if (Clock::now() >= setUp) throw ended("its command line never showed Ondix's marker");
    if (awaitGone(started.pid, Clock::now() + kSetUpPause) == platform::ProcessFate::Gone)
      throw ended("");
  }
  auto repeater = std::make_shared<SoXRepeater>(kind, std::move(*process));
  std::optional<StreamPlan> plan = repeater->streamPlan();
  if (!plan || (!plan->capture && !plan->playback)) {
    if (awaitGone(started.pid, started.started + limits.alive) == platform::ProcessFate::Gone)
      throw ended("");
    return confirmed(started, repeater);
  }
  const Clock::time_point deadline = started.started + limits.streams;
  for (;;) {
    RepeaterHealth health = readHealth({repeater.get()}, HealthDepth::Streams).front();
    if (health.connected.verdict == Verdict::Yes) {
      // SoX opens its output after its input and sets up its effects last: connected
      // streams say nothing yet of a file it cannot write or an effect it refuses, so it
      // must also have stayed a while (from its start: launches of one batch wait
      // together), and with a file or pipe for output a while after its capture came.
      Clock::time_point stayed = started.started + limits.deviceAlive;
      if (!plan->playback) stayed = std::max(stayed, Clock::now() + limits.alive);
      if (awaitGone(started.pid, stayed) == platform::ProcessFate::Gone) throw ended("");
      return confirmed(started, repeater);
    }
    if (health.connected.verdict == Verdict::NotMeasured) {
      if (awaitGone(started.pid, started.started + limits.deviceAlive) ==
          platform::ProcessFate::Gone)
        throw ended("");
      return confirmed(started, repeater);
    }
    if (awaitGone(started.pid, std::min(deadline, Clock::now() + limits.reading)) ==
        platform::ProcessFate::Gone)
      throw ended("");
    if (Clock::now() < deadline) continue;
    std::string why = "its streams were not connected on the sound server within " +
                      seconds(limits.streams) + ": " + health.connected.reason;
    try {
      platform::terminateProcess(started.pid, kTerminateGraceMilliseconds);
      why += "; it was ended";
    } catch (const corekit::Error& e) {
      why += std::string("; it could not be ended: ") + e.what();
    }
    throw ended(why);
  }
}

}  // namespace

std::shared_ptr<SoXRepeater> confirmLaunch(const SoXRepeaterKind& kind, const StartedSoX& started,
                                           const LaunchLimits& limits) {
  try {
    return settle(kind, started, limits);
  } catch (const corekit::KeyboardInterrupt&) {
    started.output->release();
    throw;
  }
}

}  // namespace ondix
