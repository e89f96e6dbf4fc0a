#pragma once
// The watch loop: keeps the repeaters of a file's lines loaded and in their wanted state
// (running, or stopped for a line with "!"), relaunching what is gone once its devices
// exist, closing and relaunching what stays Frozen, has lost its streams on the sound
// server or stays over the bound on its delay, and backing off lines whose launch keeps
// failing or whose repeater keeps coming back over its bound. It acts through WatchWorld only, so
// that tests drive it with fakes.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "repeaters/repeater.h"
#include "watch/backoff.h"
#include "watch/overbound.h"

namespace ondix::watch {

using Clock = std::chrono::steady_clock;

// A loaded repeater as the loop sees it: its status and the handle that stays the same
// while it lives (a process, a window, a module; none when its kind tells none).
struct Seen {
  RepeaterStatus status;
  std::optional<RepeaterHandle> handle;
};

enum class Wake { Timeout, DevicesChanged, Stop };

class WatchWorld {
 public:
  virtual ~WatchWorld() = default;
  // The significant lines of the watched file in launch-text order, "!" kept in front.
  // Throws a failure saying why when the file cannot be read or understood.
  virtual std::vector<std::string> fileLines() = 0;
  // Takes a fresh look at the loaded repeaters; `find` answers from it until the next.
  virtual void refresh() = 0;
  // The loaded repeater of a line (without "!"): the one whose launch text is the line,
  // else the one with the handle (kind and number) it had when it was found or launched;
  // nullopt when none.
  virtual std::optional<Seen> find(const std::string& line,
                                   std::optional<RepeaterHandle> handle) = 0;
  // The devices the line names that do not exist now (files, pipes and the like never).
  virtual std::vector<std::string> absentDevices(const std::string& line) = 0;
  // The same, but only what the system's device lists surely lack: a listing that fails
  // gives none (a running repeater is closed for these).
  virtual std::vector<std::string> lostDevices(const std::string& line) = 0;
  // Why the loaded repeater of a line surely lacks a stream it should have on the sound
  // server (the server answered and has none of it); nullopt when it has its streams, has
  // none to have, or they could not be read.
  virtual std::optional<std::string> lostStreams(const std::string& line) = 0;
  // The delay of the line's loaded repeater as the sound server measures it, and its bound;
  // each nullopt when there is none (a world that reads no delay gives neither).
  virtual DelayReading delayOf(const std::string& line) {
    (void)line;
    return {};
  }
  // Launches the line ("!" in front launches and stops); gives the new repeater's handle
  // when known. Throws a failure saying why when it cannot be launched.
  virtual std::optional<RepeaterHandle> launch(const std::string& line) = 0;
  // Closes the repeater of the line, or stops (false) or starts (true) it. Throw on failure.
  virtual void close(const std::string& line, std::optional<RepeaterHandle> handle) = 0;
  // Closing in two steps, so that several repeaters end together: requestClose asks the
  // line's repeater to end and returns at once (throws when it cannot be asked);
  // finishCloses returns once every repeater asked has gone, forced after its kind's grace
  // period (throws a failure saying why when one could not be ended).
  virtual void requestClose(const std::string& line, std::optional<RepeaterHandle> handle) = 0;
  virtual void finishCloses() = 0;
  virtual void setRunning(const std::string& line, std::optional<RepeaterHandle> handle,
                          bool running) = 0;
  // One event line ("relaunched desk (device back: cable1)"); the world adds the time.
  virtual void report(const std::string& event) = 0;
  virtual Clock::time_point now() = 0;
  // Waits at most `most` for a device change or a request to end watching.
  virtual Wake wait(Clock::duration most) = 0;
};

struct WatchSettings {
  // A repeater Frozen this long is closed and relaunched.
  Seconds frozenLimit{5};
  // A repeater never seen with its streams is closed and relaunched once they have been
  // missing this long (one that had them and lost them, at once).
  Seconds connectLimit{5};
  // A repeater that ends within this time of its launch counts as a failed launch.
  Seconds shortLife{10};
  // The longest time between two looks at the repeaters.
  Clock::duration pollInterval = std::chrono::seconds(1);
  // A repeater whose delay reads over its bound in every reading for this long, and in at
  // least lateReadings readings, is closed and relaunched (watch/overbound.h).
  Seconds lateLimit{10};
  int lateReadings = 3;
  // A repeater over its bound again within this time of the last close for it is backed
  // off (paused as failing launches are) before its relaunch.
  Seconds lateAgain{120};
  // The first pause after a failed launch and the longest one.
  Seconds firstPause{1};
  Seconds longestPause{60};
};

class WatchLoop {
 public:
  explicit WatchLoop(WatchWorld& world, WatchSettings settings = {});
  // Passes until the world asks to stop.
  void run();
  // One look at the file and the repeaters, acting on what differs.
  void pass();

 private:
  struct Line {
    std::string text;  // as in the file, "!" kept
    std::string key;   // without "!", blanks and tabs
    bool wantStopped = false;
    std::optional<RepeaterHandle> handle;
    bool present = false;       // found at the last pass
    bool everLaunched = false;  // launched or found since watching began
    std::vector<std::string> waitingFor;
    std::string whyGone;
    Backoff backoff;
    Clock::time_point nextTry{};
    std::optional<Clock::time_point> launchedAt;
    std::optional<Clock::time_point> frozenSince;
    bool hadStreams = false;  // its repeater was seen with its streams on the server
    std::optional<Clock::time_point> lostSince;
    OverBound overBound;
    Backoff lateBackoff;
    std::optional<Clock::time_point> lateClosedAt;  // last closed for its delay
    bool closing = false;                           // its repeater was asked to end in this pass
    bool setRunningFailed = false;
  };

  void readFile();
  void keep(Line& line, Clock::time_point now);
  void keepLoaded(Line& line, const Seen& seen, Clock::time_point now);
  void keepGone(Line& line, Clock::time_point now);
  // Whether the line's repeater was asked to end for streams it lost (the pass then
  // relaunches it, waits for its devices or backs it off).
  bool closedForLostStreams(Line& line, Clock::time_point now);
  // Whether the line's repeater was closed for staying over the bound on its delay (it is
  // then relaunched at once, or backed off when it came back over its bound soon).
  bool closedForDelay(Line& line, Clock::time_point now);
  void relaunch(Line& line, Clock::time_point now, std::string why);
  void fail(Line& line, Clock::time_point now, const std::string& reason);
  std::string label(const Line& line) const;
  Line makeLine(const std::string& text) const;

  WatchWorld& world_;
  WatchSettings settings_;
  std::vector<Line> lines_;
  bool fileRead_ = false;
  std::string fileProblem_;
};

}  // namespace ondix::watch
