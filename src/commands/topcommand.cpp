#include "commands/topcommand.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "commands/repeaterlisting.h"
#include "commands/toprows.h"
#include "corekit/blanks.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "platform/console.h"
#include "platform/fullscreen.h"
#include "platform/livelevels.h"
#include "platform/soundstreams.h"
#include "platform/stoprequest.h"
#include "repeaters/repeater.h"
#include "repeaters/repeatervolume.h"

namespace ondix {

namespace {

using Clock = std::chrono::steady_clock;

// A frame every tenth of a second; the streams' health every second; the repeaters listed
// again when the server tells that streams or modules came or went (once they settle, at
// most once a second) and every 5 s for those that have no streams (files, windows).
constexpr auto kFrame = std::chrono::milliseconds(100);
constexpr auto kHealthEvery = std::chrono::seconds(1);
constexpr auto kListEvery = std::chrono::seconds(5);
constexpr auto kSettle = std::chrono::milliseconds(200);
constexpr auto kListAtMost = std::chrono::seconds(1);
constexpr double kVolumeStep = 5;  // percentage points a key changes

// The snapshot's width: wide enough for long names, never wrapped.
constexpr int kSnapshotWidth = 120;

const char* const kKeys =
    "Up/Down or j/k select  space stop/start  +/- volume  m mute  i info  q quit";

std::string keyOf(const Repeater& r) {
  auto h = r.handle();
  return r.type() + ":" + (h ? std::to_string(h->id) : repeaterLine(r));
}

std::string volumeCell(const std::optional<platform::StreamVolume>& v) {
  if (!v) return "";
  return v->muted ? "mute" : std::to_string(volumePercent(*v)) + "%";
}

std::string repeatersWord(size_t n) {
  return std::to_string(n) + (n == 1 ? " repeater" : " repeaters");
}

// The row of a repeater from what was read of it; the level is set by the caller.
TopRow rowOf(const Repeater& r, const RepeaterHealth& h,
             const std::optional<platform::StreamVolume>& volume) {
  TopRow row;
  row.status = std::string(statusWord(r.status()));
  row.type = r.type();
  row.name = r.name();
  row.route = r.source() + " -> " + r.destination();
  row.delayMs = h.delayMs;
  row.volume = volumeCell(volume);
  row.health = healthWord(h);
  return row;
}

// Whose playback stream the meter reads, when the repeater has one.
std::optional<platform::StreamOwner> playbackOwner(const Repeater& r) {
  if (r.status() == RepeaterStatus::Closed) return std::nullopt;
  auto plan = r.streamPlan();
  if (!plan || !plan->playback) return std::nullopt;
  return plan->owner;
}

// The sound server's name, or why levels are not read.
struct ServerLine {
  std::unique_ptr<platform::LiveLevels> live;
  std::string text;
};

ServerLine connect() {
  ServerLine s;
  try {
    s.live = std::make_unique<platform::LiveLevels>();
    s.text = s.live->serverName();
  } catch (const failures::Error& e) {
    s.text = std::string("levels not measured: ") + e.what();
  }
  return s;
}

void printSnapshot() {
  ServerLine server = connect();
  platform::SharedSoundReading reading;  // one reading for the loops, health and volumes
  auto repeaters = Repeater::findAll();
  auto pointers = plainPointers(repeaters);
  auto healths = readHealth(pointers, HealthDepth::StreamsAndLevel);
  auto volumes = readVolumes(pointers);
  std::vector<TopRow> rows;
  for (size_t k = 0; k < repeaters.size(); ++k) {
    TopRow row = rowOf(*repeaters[k], healths[k], volumes[k]);
    row.levelMeasured = playbackOwner(*repeaters[k]) && server.live;
    row.levelDb = row.peakDb = healths[k].levelDb;
    rows.push_back(std::move(row));
  }
  std::string text = "Ondix top: " + repeatersWord(rows.size()) + ", " + server.text + "\n";
  for (std::string line : topLines(rows, std::nullopt, kSnapshotWidth)) {
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  corekit::safePrint(text.substr(0, text.size() - 1));
}

// One repeater in the live view.
struct Entry {
  RepeaterPtr repeater;
  std::string key;
  TopRow row;
  PeakHold hold;
  RepeaterHealth health;
  std::optional<platform::StreamVolume> volume;
  // When its meter first read a peak, and when it last read one above the silence line.
  std::optional<Clock::time_point> meteredSince;
  Clock::time_point soundAt{};
};

// How long a meter must read nothing above kSignalThresholdDb for a repeater whose
// streams run to count as silent, as ls --health's reading window.
constexpr auto kSilenceWindow = std::chrono::milliseconds(500);

class LiveView {
 public:
  explicit LiveView(ServerLine server) : server_(std::move(server)) {}

  void run(platform::FullScreen& screen) {
    list();
    for (;;) {
      refresh();
      screen.draw(frame(screen.columns(), screen.rows()));
      platform::KeyPress key = screen.nextKey(kFrame);
      if (platform::endRequested() || !handle(key)) return;
    }
  }

 private:
  // Lists the repeaters again, keeping each one's peak hold and the selection, then reads
  // their streams.
  void list() {
    const std::string selectedKey = selected_ < entries_.size() ? entries_[selected_].key : "";
    platform::SharedSoundReading reading;  // one reading for the loops and their health
    std::vector<Entry> fresh;
    for (auto& r : Repeater::findAll()) {
      Entry e;
      e.key = keyOf(*r);
      e.repeater = std::move(r);
      for (auto& old : entries_)
        if (old.key == e.key) {
          e.hold = old.hold;
          e.meteredSince = old.meteredSince;
          e.soundAt = old.soundAt;
        }
      fresh.push_back(std::move(e));
    }
    entries_ = std::move(fresh);
    for (size_t k = 0; k < entries_.size(); ++k)
      if (entries_[k].key == selectedKey) selected_ = k;
    listedAt_ = Clock::now();
    readStreams();
  }

  // Reads the health of every repeater (one survey, no level) and the volumes, and meters
  // their playback streams.
  void readStreams() {
    std::vector<const Repeater*> pointers;
    for (const auto& e : entries_) pointers.push_back(e.repeater.get());
    auto healths = readHealth(pointers, HealthDepth::Streams);
    std::vector<platform::StreamOwner> owners;
    metered_.clear();
    for (size_t k = 0; k < entries_.size(); ++k) {
      entries_[k].health = healths[k];
      entries_[k].volume.reset();
      auto owner = playbackOwner(*entries_[k].repeater);
      if (!owner) continue;
      owners.push_back(*owner);
      metered_.push_back(k);
    }
    // A server that failed, or was not there, is asked again: its levels come back.
    if (!server_.live) server_ = connect();
    if (server_.live) {
      try {
        auto volumes = server_.live->follow(owners);
        for (size_t j = 0; j < metered_.size(); ++j) entries_[metered_[j]].volume = volumes[j];
        server_.text = server_.live->serverName();
      } catch (const failures::Error& e) {
        lostServer(e.what());
      }
    } else {
      metered_.clear();
    }
    for (size_t k = 0; k < entries_.size(); ++k) {
      Entry& e = entries_[k];
      TopRow row = rowOf(*e.repeater, e.health, e.volume);
      row.levelMeasured = std::find(metered_.begin(), metered_.end(), k) != metered_.end();
      row.levelDb = e.row.levelDb;
      row.peakDb = e.row.peakDb;
      e.row = std::move(row);
    }
    healthAt_ = Clock::now();
  }

  // The word of ls --health, its signal layer read from the live meter: "silent" when the
  // streams run and the meter has read nothing above the silence line for a while.
  static std::string liveHealthWord(const Entry& e, Clock::time_point now) {
    std::string word = healthWord(e.health);
    if (word == "ok" && e.meteredSince && now - *e.meteredSince >= kSilenceWindow &&
        now - e.soundAt >= kSilenceWindow)
      return "silent";
    return word;
  }

  // Until the next reading of the streams, which asks the server again.
  void lostServer(const std::string& why) {
    server_.text = "levels not measured: " + why;
    metered_.clear();
  }

  // What is due now: a listing after the server's events or at its time, the health,
  // and the levels of this frame.
  void refresh() {
    auto now = Clock::now();
    if (server_.live && server_.live->takeChanges() && !eventAt_) eventAt_ = now;
    if (server_.live && !server_.live->connected())
      lostServer("the connection to the sound server was lost");
    bool settled = eventAt_ && now - *eventAt_ >= kSettle && now - listedAt_ >= kListAtMost;
    if (settled || now - listedAt_ >= kListEvery) {
      eventAt_.reset();
      list();
    } else if (now - healthAt_ >= kHealthEvery) {
      readStreams();
    }
    std::vector<std::optional<double>> peaks;
    if (server_.live) peaks = server_.live->takePeaks();
    now = Clock::now();
    for (size_t j = 0; j < metered_.size() && j < peaks.size(); ++j) {
      Entry& e = entries_[metered_[j]];
      // No peak in this frame: its stream carries nothing (corked, not yet playing).
      e.row.levelDb = peaks[j];
      e.row.peakDb = e.hold.take(peaks[j], now);
      if (!peaks[j]) continue;
      if (!e.meteredSince) e.meteredSince = now;
      if (*peaks[j] > kSignalThresholdDb) e.soundAt = now;
    }
    for (auto& e : entries_) e.row.health = liveHealthWord(e, now);
  }

  std::vector<std::string> frame(int columns, int height) {
    const int width = std::max(columns - 1, 1);
    std::vector<std::string> out;
    out.push_back(
        fitText("Ondix top: " + repeatersWord(entries_.size()) + ", " + server_.text, width));
    std::vector<TopRow> rows;
    for (const auto& e : entries_) rows.push_back(e.row);
    if (selected_ >= entries_.size()) selected_ = entries_.empty() ? 0 : entries_.size() - 1;
    std::vector<std::string> table =
        topLines(rows, entries_.empty() ? std::nullopt : std::optional<size_t>(selected_), width);
    // The heading, then as many rows as fit, scrolled to keep the selected one shown.
    int room = std::max(1, height - 3 - static_cast<int>(notes_.size()));
    out.push_back(table[0]);
    size_t first = 0;
    if (static_cast<int>(rows.size()) > room && static_cast<int>(selected_) >= room)
      first = selected_ - room + 1;
    for (size_t k = first; k < rows.size() && static_cast<int>(k - first) < room; ++k)
      out.push_back(table[k + 1]);
    while (static_cast<int>(out.size()) < height - 1 - static_cast<int>(notes_.size()))
      out.push_back("");
    for (const auto& n : notes_) out.push_back(fitText(n, width));
    out.push_back(fitText(kKeys, width));
    return out;
  }

  Entry* chosen() { return entries_.empty() ? nullptr : &entries_[selected_]; }

  void note(const std::string& text) {
    notes_.clear();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      notes_.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }

  // Acts on the selected repeater; a failure is shown, not thrown.
  template <typename Action>
  void act(Action action) {
    Entry* e = chosen();
    if (!e) return;
    try {
      action(*e);
    } catch (const failures::Error& failure) {
      note(failure.what());
    }
    list();
  }

  void toggleRunning(Entry& e) {
    Repeater& r = *e.repeater;
    bool running = r.status() == RepeaterStatus::Running;
    r.kind().checkStoppable(r.name().empty() ? r.userCommand() : r.name());
    r.setRunning(!running);
    note(std::string(running ? "Stopped " : "Started ") + repeaterLine(r));
  }

  void changeBy(Entry& e, const VolumeChange& change) {
    platform::StreamVolume v = changeVolume(*e.repeater, change);
    note("Volume of " + repeaterLine(*e.repeater) + ": " + volumeText(v));
  }

  void showInfo(Entry& e) {
    std::string text = e.repeater->info();
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += healthLines(e.health);
    if (e.volume) text += "Volume " + volumeText(*e.volume) + ".\n";
    note(text);
  }

  // False when the key ends the view.
  bool handle(const platform::KeyPress& key) {
    using platform::KeyKind;
    switch (key.kind) {
      case KeyKind::None:
      case KeyKind::Resize: return true;
      case KeyKind::Escape:
      case KeyKind::Interrupt: return false;
      case KeyKind::Up: move(-1); return true;
      case KeyKind::Down: move(1); return true;
      case KeyKind::Text: break;
    }
    switch (key.text) {
      case 'q':
      case 'Q': return false;
      case 'k': move(-1); break;
      case 'j': move(1); break;
      case ' ': act([&](Entry& e) { toggleRunning(e); }); break;
      case '+':
      case '=':
        act([&](Entry& e) {
          changeBy(e, {VolumeChange::Kind::Percent, VolumeChange::Way::By, kVolumeStep});
        });
        break;
      case '-':
        act([&](Entry& e) {
          changeBy(e, {VolumeChange::Kind::Percent, VolumeChange::Way::By, -kVolumeStep});
        });
        break;
      case 'm':
        act([&](Entry& e) {
          bool muted = e.volume && e.volume->muted;
          changeBy(e, {muted ? VolumeChange::Kind::Unmute : VolumeChange::Kind::Mute});
        });
        break;
      case 'i':
        if (Entry* e = chosen()) showInfo(*e);
        break;
      default: break;
    }
    return true;
  }

  void move(int by) {
    notes_.clear();
    if (entries_.empty()) return;
    long next = static_cast<long>(selected_) + by;
    selected_ = static_cast<size_t>(std::clamp(next, 0L, static_cast<long>(entries_.size()) - 1));
  }

  ServerLine server_;
  std::vector<Entry> entries_;
  std::vector<size_t> metered_;  // the entries whose playback streams are metered, in order
  size_t selected_ = 0;
  std::vector<std::string> notes_;
  Clock::time_point listedAt_{}, healthAt_{};
  std::optional<Clock::time_point> eventAt_;
};

}  // namespace

corekit::CommandResult do_top(corekit::CommandShell&, const std::string& args) {
  if (!corekit::strip(args).empty()) throw corekit::CommandError("top takes no arguments");
  if (!platform::canTakeOverConsole()) {
    printSnapshot();
    return {};
  }
  platform::StopRequestScope stops;
  platform::clearInterrupt();
  {
    LiveView view(connect());
    platform::FullScreen screen;
    view.run(screen);
  }
  platform::clearInterrupt();
  if (platform::endRequested()) throw failures::ExitRequest(platform::endRequestStatus());
  return {};
}

const char* const kTopHelp =
    "Show the loaded repeaters live, several times a second: status, name, source and\n"
    "destination, a level meter with its peak held, the level in dBFS, the delay, the\n"
    "volume and the health word of \"ls --health\".\n"
    "Keys: Up/Down or j/k select a repeater; space stops or starts it; + and - change its\n"
    "volume by 5%; m mutes or unmutes it; i shows its info; q, Esc or Ctrl+C end the view.\n"
    "When the output is no terminal, prints the rows once as plain text.\n"
    "Levels and delay are read from the sound server (Linux); the Windows build does not\n"
    "measure them.";

}  // namespace ondix
