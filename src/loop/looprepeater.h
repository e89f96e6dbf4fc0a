#pragma once
// Loop repeaters: loopback modules of the sound server loaded by Ondix and found again by
// the marker in their arguments, by this run or any other.
#include <optional>
#include <string>
#include <vector>

#include "loop/loopserver.h"
#include "repeaters/repeater.h"

namespace ondix {

// The kind: finds the marked loopbacks and loads new ones. Available where the program
// speaks to a PulseAudio server (Linux); elsewhere its words say it is not.
class LoopRepeaterKind : public RepeaterKind {
 public:
  explicit LoopRepeaterKind(Availability availability) : availability_(availability) {}
  Availability availability() const override { return availability_; }
  std::vector<std::string> typeWords() const override { return {"Loop"}; }
  // One repeater per marked loopback module, in module order; none, with a line on the
  // error output saying why, when the server does not answer.
  std::vector<RepeaterPtr> findAll() const override;
  // "--latency MS" and "--latency=MS" stand anywhere on the line.
  std::size_t optionLength(const std::vector<std::string>& words, std::size_t at,
                           std::size_t endpointsRead, std::size_t othersRead) const override;
  // The latency written one way: {"--latency", "MS"}, kDefaultLoopLatencyMs when the
  // words give none (as lines that apply, watch and the editor launch take it).
  std::vector<std::string> canonicalOptions(std::vector<std::string> words) const override;
  // The options as canonicalOptions gives them and each device word that one device of
  // its direction holds made that device's name, as a launch without questions takes it
  // (a sink's name as a source stands for its monitor): lines compare by what they launch.
  LaunchLine canonicalLine(LaunchLine line) const override;

  // A line: source and sink chosen among the server's devices (all offered when the line
  // gives none), the line's latency or the defaults'; a name saves Input, Output and
  // Options. Other words are refused: a loop has no effects.
  void launchLine(const LaunchLine& line, IncludeDefaults defaults) const override;
  // The saved devices and latency, or the latency typed after the name.
  void launchSaved(const std::string& name, const std::string& type,
                   const corekit::IniSection& entry,
                   const std::vector<std::string>& temporaryOptions) const override;
  // "--latency N", as [DefaultLoopOptions] gives it.
  std::string defaultsText(const corekit::IniSection& config,
                           const std::string& type) const override;
  // "--latency N" typed: stored as [DefaultLoopOptions] latency = N.
  std::string changeDefaults(corekit::IniSection& user, const corekit::IniSection& config,
                             const std::string& type,
                             const std::vector<std::string>& words) const override;
  std::string shortcutHelp(const std::string& type) const override;
  std::string launchHelp() const override;
  DefaultsHelp defaultsHelp() const override;
  std::string stopHelp() const override;

  // Loads a loopback from `source` to `sink` (the server's device names) and returns it,
  // playing. Fails as loadLoopModule does.
  RepeaterPtr launch(const LoopSettings& loop) const;

 private:
  Availability availability_;
};

// One loopback module. A view on the server: every property is read when it is built.
class LoopRepeater : public Repeater {
 public:
  LoopRepeater(const LoopRepeaterKind& kind, LoopModule module);

  const RepeaterKind& kind() const override { return kind_; }
  std::string type() const override { return "Loop"; }
  std::string name() const override { return closed_ ? std::string() : module_.loop.name; }
  // Stopped while its streams are muted, Closed once unloaded, else Running.
  RepeaterStatus status() const override;
  // The devices its streams are on (those it was loaded with while its streams are not
  // there), so that a loop the server moved reads as another line than its own.
  std::string rawSource() const override;
  std::string rawDestination() const override;
  // Unloads the module.
  void close() override;
  // Unmutes (true) or mutes (false) both of its streams.
  void setRunning(bool wantRunning) override;
  std::string userCommand() const override;
  std::string info() const override;
  std::optional<RepeaterHandle> handle() const override {
    return RepeaterHandle{"module", module_.index};
  }

  // Its module's streams, wanted on the devices it was loaded with.
  std::optional<StreamPlan> streamPlan() const override;
  // Its --delay-bound, else the setting's. A loop follows both devices' clocks, so it says
  // nothing more when it is late.
  std::optional<int> delayBoundMs() const override;

  // Whether a stream is on another device than the one it was loaded with (the server
  // moved it when its own device went).
  bool moved() const;
  const LoopModule& module() const { return module_; }

 private:
  const LoopRepeaterKind& kind_;
  LoopModule module_;
  bool closed_ = false;
};

// Registers the loop kind with the program's registry (once, at start-up).
void registerLoopRepeaterKind();

}  // namespace ondix
