#include "watch/watchloop.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "failures/failures.h"
#include "watch/lineendpoints.h"

namespace ondix::watch {

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

long wholeSeconds(Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

// Why a step failed; called in its handler. Ctrl+C and an exit request are no step's
// failure: they are thrown on, to end the loop.
std::string reasonOf(const std::exception& e) {
  if (failures::passesThrough(e)) throw;
  std::string why = e.what();
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  return why.empty() ? "unknown failure" : why;
}

}  // namespace

WatchLoop::WatchLoop(WatchWorld& world, WatchSettings settings)
    : world_(world), settings_(settings) {}

void WatchLoop::run() {
  for (;;) {
    pass();
    if (world_.wait(settings_.pollInterval) == Wake::Stop) return;
  }
}

void WatchLoop::pass() {
  readFile();
  world_.refresh();
  Clock::time_point now = world_.now();
  for (Line& line : lines_) keep(line, now);
  // The repeaters asked to end for their lost streams end together (a SoX that hangs
  // takes its whole grace period); their lines are then relaunched or waited for.
  bool closing = std::any_of(lines_.begin(), lines_.end(), [](const Line& l) { return l.closing; });
  if (!closing) return;
  try {
    world_.finishCloses();
  } catch (const std::exception& e) {
    world_.report("cannot close: " + reasonOf(e));
  }
  world_.refresh();
  for (Line& line : lines_) {
    if (!line.closing) continue;
    line.closing = false;
    keep(line, now);
  }
}

WatchLoop::Line WatchLoop::makeLine(const std::string& text) const {
  Line line;
  line.text = text;
  line.key = compactLine(withoutStop(text));
  line.wantStopped = isStopLine(text);
  line.backoff = Backoff(settings_.firstPause, settings_.longestPause);
  line.lateBackoff = Backoff(settings_.firstPause, settings_.longestPause);
  line.overBound = OverBound(settings_.lateLimit, settings_.lateReadings);
  return line;
}

std::string WatchLoop::label(const Line& line) const {
  std::string name = lineName(line.text);
  return name.empty() ? withoutStop(line.text) : name;
}

// Takes the file's lines; on a change, lines that left the file have their repeaters
// closed (unless the same repeater stays with "!" added or taken away), new lines are
// kept from the next look on, and unchanged lines keep what is known of them.
void WatchLoop::readFile() {
  std::vector<std::string> texts;
  try {
    texts = world_.fileLines();
  } catch (const std::exception& e) {
    std::string why = reasonOf(e);
    if (why != fileProblem_) world_.report("cannot read the file: " + why);
    fileProblem_ = why;
    return;
  }
  if (!fileProblem_.empty()) world_.report("the file can be read again");
  fileProblem_.clear();

  std::vector<Line> next;
  for (const auto& text : texts) {
    Line fresh = makeLine(text);
    bool duplicate =
        std::any_of(next.begin(), next.end(), [&](const Line& l) { return l.key == fresh.key; });
    if (duplicate) continue;
    // The same text is the same line even when its key moved with the devices (a device
    // that came back under another name).
    auto old = std::find_if(lines_.begin(), lines_.end(),
                            [&](const Line& l) { return l.text == fresh.text; });
    if (old == lines_.end())
      old = std::find_if(lines_.begin(), lines_.end(),
                         [&](const Line& l) { return l.key == fresh.key; });
    if (old != lines_.end()) {
      Line kept = std::move(*old);
      lines_.erase(old);
      kept.key = fresh.key;
      if (kept.text != fresh.text) kept.setRunningFailed = false;
      kept.text = fresh.text;
      kept.wantStopped = fresh.wantStopped;
      next.push_back(std::move(kept));
    } else {
      next.push_back(std::move(fresh));
    }
  }
  if (fileRead_) {
    world_.refresh();
    for (Line& gone : lines_) {
      std::string line = withoutStop(gone.text);
      if (!world_.find(line, gone.handle)) continue;
      try {
        world_.close(line, gone.handle);
        world_.report("closed " + label(gone) + " (no longer in the file)");
      } catch (const std::exception& e) {
        world_.report("cannot close " + label(gone) + ": " + reasonOf(e));
      }
    }
  }
  lines_ = std::move(next);
  fileRead_ = true;
}

void WatchLoop::keep(Line& line, Clock::time_point now) {
  std::string text = withoutStop(line.text);
  std::optional<Seen> seen = world_.find(text, line.handle);
  if (seen) {
    keepLoaded(line, *seen, now);
    return;
  }
  if (line.present) {
    line.present = false;
    line.handle.reset();
    line.whyGone = "it had ended";
    if (line.launchedAt && now - *line.launchedAt < settings_.shortLife) {
      std::string why = "it ended " + std::to_string(wholeSeconds(now - *line.launchedAt)) +
                        " s after its launch";
      line.launchedAt.reset();
      fail(line, now, why);
    }
  }
  keepGone(line, now);
}

// A line without its repeater: waits for its devices, else relaunches it when its pause
// is over.
void WatchLoop::keepGone(Line& line, Clock::time_point now) {
  std::string text = withoutStop(line.text);
  line.launchedAt.reset();
  line.hadStreams = false;
  line.lostSince.reset();
  line.overBound.reset();
  std::vector<std::string> absent = world_.absentDevices(text);
  if (!absent.empty()) {
    if (absent != line.waitingFor)
      world_.report("waiting for device " + joined(absent) + " (" + label(line) + ")");
    line.waitingFor = std::move(absent);
    return;
  }
  if (!line.waitingFor.empty()) {
    // The device is back: whatever failed before, try at once.
    line.whyGone = "device back: " + joined(line.waitingFor);
    line.waitingFor.clear();
    line.backoff.reset();
    line.nextTry = now;
  }
  if (now < line.nextTry) return;
  relaunch(line, now, line.whyGone);
}

// A sound server that went away takes the repeaters' streams with it, and a repeater does
// not always end then (SoX may hang once its playback fails): one whose streams are
// missing, although the server answers, is closed and relaunched. One that never had them
// is given time to connect first.
bool WatchLoop::closedForLostStreams(Line& line, Clock::time_point now) {
  std::string text = withoutStop(line.text);
  std::optional<std::string> lost = world_.lostStreams(text);
  if (!lost) {
    line.lostSince.reset();
    line.hadStreams = true;
    return false;
  }
  if (!line.lostSince) line.lostSince = now;
  if (!line.hadStreams && now - *line.lostSince < settings_.connectLimit) return false;
  if (line.closing) return true;  // asked to end already in this pass
  try {
    world_.requestClose(text, line.handle);
  } catch (const std::exception& e) {
    world_.report("cannot close " + label(line) + " (" + *lost + "): " + reasonOf(e));
    return true;
  }
  bool neverConnected = line.launchedAt.has_value() && !line.hadStreams;
  line.present = false;
  line.handle.reset();
  line.whyGone = *lost;
  line.closing = true;
  if (neverConnected) {
    // Its relaunch never got its streams: relaunching at once would only loop.
    line.launchedAt.reset();
    fail(line, now, "closed, " + *lost);
  }
  return true;
}

void WatchLoop::keepLoaded(Line& line, const Seen& seen, Clock::time_point now) {
  std::string text = withoutStop(line.text);
  line.handle = seen.handle;
  line.present = true;
  line.everLaunched = true;
  line.waitingFor.clear();
  bool frozenNow = seen.status == RepeaterStatus::Frozen;
  if (line.launchedAt && !frozenNow && now - *line.launchedAt >= settings_.shortLife) {
    // It has worked for a while: the launch counts as a success.
    line.launchedAt.reset();
    line.backoff.reset();
  }
  if (frozenNow) {
    if (!line.frozenSince) line.frozenSince = now;
    Clock::duration frozen = now - *line.frozenSince;
    if (frozen < settings_.frozenLimit) return;
    line.frozenSince.reset();
    try {
      world_.close(text, line.handle);
    } catch (const std::exception& e) {
      world_.report("cannot close " + label(line) + ", Frozen for " +
                    std::to_string(wholeSeconds(frozen)) + " s: " + reasonOf(e));
      return;
    }
    std::string why = "Frozen for " + std::to_string(wholeSeconds(frozen)) + " s";
    bool sinceLaunch = line.launchedAt.has_value();
    line.present = false;
    line.handle.reset();
    line.launchedAt.reset();
    line.whyGone = why;
    if (sinceLaunch) {
      // Frozen again since its relaunch: relaunching at once would only loop.
      fail(line, now, "closed, " + why + " since its launch");
      return;
    }
    relaunch(line, now, why);
    return;
  }
  line.frozenSince.reset();
  // A sound server may move a stream whose device went to another device: the repeater
  // runs on, carrying sound to the wrong place. It is closed and its devices waited for.
  std::vector<std::string> lost = world_.lostDevices(text);
  if (!lost.empty()) {
    try {
      world_.close(text, line.handle);
    } catch (const std::exception& e) {
      world_.report("cannot close " + label(line) + " (device gone: " + joined(lost) +
                    "): " + reasonOf(e));
      return;
    }
    world_.report("closed " + label(line) + " (device gone: " + joined(lost) + ")");
    line.present = false;
    line.handle.reset();
    line.launchedAt.reset();
    line.waitingFor = lost;
    world_.report("waiting for device " + joined(lost) + " (" + label(line) + ")");
    return;
  }
  if (closedForLostStreams(line, now)) return;
  if (!line.wantStopped && closedForDelay(line, now)) return;
  bool running = seen.status == RepeaterStatus::Running;
  bool stopped = seen.status == RepeaterStatus::Stopped;
  if ((line.wantStopped && running) || (!line.wantStopped && stopped)) {
    if (line.setRunningFailed) return;
    try {
      world_.setRunning(text, line.handle, !line.wantStopped);
      world_.report((line.wantStopped ? "stopped " : "started ") + label(line));
    } catch (const std::exception& e) {
      line.setRunningFailed = true;
      world_.report("cannot " + std::string(line.wantStopped ? "stop " : "start ") + label(line) +
                    ": " + reasonOf(e));
    }
  }
}

bool WatchLoop::closedForDelay(Line& line, Clock::time_point now) {
  if (line.lateClosedAt && now - *line.lateClosedAt >= settings_.lateAgain) {
    line.lateClosedAt.reset();
    line.lateBackoff.reset();
  }
  std::string text = withoutStop(line.text);
  DelayReading reading = world_.delayOf(text);
  std::optional<Clock::duration> over = line.overBound.read(now, reading);
  if (!over) return false;
  line.overBound.reset();
  std::string drift = reading.driftMs ? " with " + std::to_string(std::lround(*reading.driftMs)) +
                                            " ms of clock drift"
                                      : "";
  std::string why = "delay " + std::to_string(std::lround(*reading.delayMs)) + " ms" + drift +
                    ", over its bound of " + std::to_string(*reading.boundMs) + " ms for " +
                    std::to_string(wholeSeconds(*over)) + " s";
  try {
    world_.close(text, line.handle);
  } catch (const std::exception& e) {
    world_.report("cannot close " + label(line) + " (" + why + "): " + reasonOf(e));
    return true;
  }
  line.present = false;
  line.handle.reset();
  line.launchedAt.reset();
  line.whyGone = why;
  std::optional<Clock::time_point> last = line.lateClosedAt;
  line.lateClosedAt = now;
  if (last) {
    Seconds pause = line.lateBackoff.failed();
    line.nextTry = now + pause;
    world_.report("backing off " + label(line) + ": closed, " + why + ", again " +
                  std::to_string(wholeSeconds(now - *last)) +
                  " s after the last time, next try in " + std::to_string(pause.count()) + " s");
    return true;
  }
  relaunch(line, now, why);
  return true;
}

void WatchLoop::relaunch(Line& line, Clock::time_point now, std::string why) {
  bool first = !line.everLaunched;
  try {
    line.handle = world_.launch(line.text);
  } catch (const std::exception& e) {
    fail(line, now, reasonOf(e));
    return;
  }
  line.everLaunched = true;
  line.present = true;
  line.launchedAt = now;
  line.hadStreams = false;
  line.lostSince.reset();
  line.whyGone.clear();
  line.setRunningFailed = false;
  if (first && why.empty())
    world_.report("launched " + label(line));
  else
    world_.report("relaunched " + label(line) + (why.empty() ? "" : " (" + why + ")"));
}

void WatchLoop::fail(Line& line, Clock::time_point now, const std::string& reason) {
  Seconds pause = line.backoff.failed();
  line.nextTry = now + pause;
  world_.report("backing off " + label(line) + ": " + reason + ", next try in " +
                std::to_string(pause.count()) + " s");
}

}  // namespace ondix::watch
