#pragma once
// The watch loop's world on this system: the file on disk, the registry's repeaters, the
// system's devices (listed again only after a device change), launches through the
// interpreter, and event lines with the local time on the program's output.
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "platform/audiodev.h"
#include "platform/deviceclocks.h"
#include "platform/devicewatch.h"
#include "repeaters/repeater.h"
#include "repeaters/repeaterhealth.h"
#include "repeaters/repeaterturn.h"
#include "watch/watchloop.h"

namespace ondix {
class RepeaterShell;
}

namespace ondix::watch {

class SystemWorld : public WatchWorld {
 public:
  SystemWorld(RepeaterShell& cmd, std::string file);

  std::vector<std::string> fileLines() override;
  void refresh() override;
  std::optional<Seen> find(const std::string& line, std::optional<RepeaterHandle> handle) override;
  std::vector<std::string> absentDevices(const std::string& line) override;
  std::vector<std::string> lostDevices(const std::string& line) override;
  std::optional<std::string> lostStreams(const std::string& line) override;
  // From the same reading as lostStreams.
  DelayReading delayOf(const std::string& line) override;
  std::optional<RepeaterHandle> launch(const std::string& line) override;
  void close(const std::string& line, std::optional<RepeaterHandle> handle) override;
  void requestClose(const std::string& line, std::optional<RepeaterHandle> handle) override;
  void finishCloses() override;
  void setRunning(const std::string& line, std::optional<RepeaterHandle> handle,
                  bool running) override;
  void report(const std::string& event) override;
  Clock::time_point now() override;
  Wake wait(Clock::duration most) override;

  platform::DeviceNotice notice() const { return devices_->notice(); }

 private:
  struct Loaded {
    RepeaterPtr repeater;
    std::string key;  // the launch text without blanks and tabs; "" when it cannot be had
    std::optional<RepeaterHandle> handle;
  };
  const Loaded* loadedOf(const std::string& line, std::optional<RepeaterHandle> handle) const;
  // The line's loaded repeater as found since the refresh, else by its text; null when none.
  const Loaded* loadedFor(const std::string& line) const;
  // The key of runningSince_.
  static std::string sinceKey(const RepeaterHandle& handle);
  // The health of the line's loaded repeater, read for all loaded repeaters at once at the
  // first ask after a refresh; null when the line has no loaded repeater.
  const RepeaterHealth* healthOf(const std::string& line);
  // Whether a device of the line's type exists; nullopt when the devices cannot be listed.
  std::optional<bool> deviceExists(const std::string& type, const std::string& spec,
                                   platform::Direction d);
  // A device whose list cannot be had counts as missing, or is left out.
  enum class Unlisted { Missing, Unknown };
  std::vector<std::string> missingDevices(const std::string& line, Unlisted unlisted);
  const std::vector<std::string>* deviceList(const std::string& type, platform::Direction d);

  RepeaterShell& cmd_;
  std::string file_;
  std::filesystem::file_time_type fileTime_{};
  std::uintmax_t fileSize_ = static_cast<std::uintmax_t>(-1);
  std::vector<std::string> lines_;
  bool haveLines_ = false;
  std::vector<Loaded> loaded_;
  std::optional<std::vector<RepeaterHealth>> healths_;  // of loaded_, once read
  std::map<std::string, const Loaded*> found_;          // by line, since the refresh
  std::vector<RepeaterPtr> closing_;                    // asked to end, not yet gone
  std::unique_ptr<platform::DeviceWatch> devices_;
  // Device lists by type word and direction, dropped at each device change (a list that
  // could not be had is asked for again at the next look).
  std::map<std::string, std::optional<std::vector<std::string>>> deviceLists_;
  bool listsStale_ = false;  // dropped at the next ask, once per look: no notifications now
  // Names seen as devices once: while one is absent its line waits for it.
  std::set<std::string> knownDevices_;
  // When each loaded repeater (by sinceKey) was first seen running, for the sound it may
  // have piled up since; and the devices' clocks, followed once such a repeater is seen.
  std::map<std::string, Clock::time_point> runningSince_;
  std::unique_ptr<platform::DeviceClocks> clocks_;
  // Held from the start of a pass (the file read) to the wait after it.
  std::optional<RepeaterTurn> turn_;
};

// The event line as written: the local date and time, a blank, the event as one clean
// line (eventLine).
std::string timedLine(const std::string& event);

}  // namespace ondix::watch
