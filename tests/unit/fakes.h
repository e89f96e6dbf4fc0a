#pragma once
// Fakes shared by the unit tests.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "corekit/argsplit.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/terminal.h"
#include "platform/system.h"
#include "repeaters/devicenames.h"
#include "repeaters/repeater.h"
#include "sox/soxkind.h"
#include "sox/soxoptions.h"

namespace fakes {

// ---- Repeaters: a fake kind holding fake repeaters, with an action log ----------------

// What the fake repeaters did, in order: "close hall", "setRunning 1 hall", "show l1>l2".
using ActionLog = std::vector<std::string>;

// Which actions a fake repeater provides: all (like a window repeater) or only close
// (like a process repeater, whose setRunning, show and hide fail as unsupported).
enum class Supports { AllActions, CloseOnly };
// Whose rule translates short device names: the kind's (no type) or the repeater's own
// type (like a window repeater, so that "l1" is "Virtual Cable 1" for KS).
enum class Translation { Kind, OwnType };

// How a fake repeater closes: whole (`close` only, the base's two steps), or in two steps
// of its own, logged as "requestClose" and "finishClose"; either step may be made to fail
// (an IOError naming the step) after it is logged, or the request interrupted (Ctrl+C).
enum class Closing { Whole, TwoSteps, RequestFails, FinishFails, RequestInterrupted };

struct FakeSpec {
  std::string type = "MME";
  std::string name = "";
  std::string status = "Running";
  std::string rawIn = "Line 1 (Virtual Audio Cable)";
  std::string rawOut = "Microsoft Sound Mapper";
  Closing closing = Closing::Whole;
  std::optional<ondix::RepeaterHandle> handle = std::nullopt;
};

class FakeKind;

class FakeRepeater : public ondix::Repeater {
 public:
  FakeRepeater(const FakeKind& kind, FakeSpec spec, Supports supports, Translation translation,
               ActionLog* log)
      : kind_(kind),
        spec_(std::move(spec)),
        supports_(supports),
        translation_(translation),
        log_(log) {}

  const ondix::RepeaterKind& kind() const override;
  std::string type() const override { return spec_.type; }
  std::string name() const override { return spec_.name; }
  // The status word this fake was made with, which must be one of the four.
  ondix::RepeaterStatus status() const override {
    return ondix::statusOfWord(spec_.status).value();
  }
  std::string rawSource() const override { return spec_.rawIn; }
  std::string rawDestination() const override { return spec_.rawOut; }
  void close() override {
    record("close");
    markClosed();
  }
  void requestClose() override {
    if (spec_.closing == Closing::Whole) return Repeater::requestClose();
    record("requestClose");
    if (spec_.closing == Closing::RequestFails) throw corekit::IOError("requestClose failed");
    if (spec_.closing == Closing::RequestInterrupted) throw corekit::KeyboardInterrupt();
  }
  void finishClose() override {
    if (spec_.closing == Closing::Whole) return Repeater::finishClose();
    record("finishClose");
    if (spec_.closing == Closing::FinishFails) throw corekit::IOError("finishClose failed");
    markClosed();
  }
  void setRunning(bool wantRunning) override {
    if (supports_ == Supports::CloseOnly) Repeater::setRunning(wantRunning);
    record(wantRunning ? "setRunning 1" : "setRunning 0");
    spec_.status = wantRunning ? "Running" : "Stopped";
  }
  void show() override {
    if (supports_ == Supports::CloseOnly) Repeater::show();
    record("show");
  }
  void hide() override {
    if (supports_ == Supports::CloseOnly) Repeater::hide();
    record("hide");
  }
  std::string userCommand() const override {
    std::string line =
        spec_.type + " " + corekit::quoteWord(spec_.rawIn) + " " + corekit::quoteWord(spec_.rawOut);
    return spec_.name.empty() ? line : line + " " + corekit::quoteWord(":" + spec_.name);
  }
  std::string info() const override { return description() + "\n    Label: " + label(); }
  std::optional<ondix::RepeaterHandle> handle() const override { return spec_.handle; }
  std::string translateSpecialDeviceNames(const std::string& spec) const override {
    if (translation_ == Translation::Kind) return Repeater::translateSpecialDeviceNames(spec);
    return ondix::translateSpecialDeviceNames(
        spec, ondix::Direction::Forward,
        spec_.type == "KS" ? ondix::CableNaming::VirtualCables : ondix::CableNaming::Lines);
  }

  // The name, or "in>out" for an unnamed repeater: how the action log names it.
  std::string label() const {
    return spec_.name.empty() ? spec_.rawIn + ">" + spec_.rawOut : spec_.name;
  }
  const FakeSpec& spec() const { return spec_; }

 private:
  void markClosed() {
    spec_.status = "Closed";
    spec_.name.clear();
  }
  void record(const std::string& action) {
    if (log_) log_->push_back(action + " " + label());
  }

  const FakeKind& kind_;
  FakeSpec spec_;
  Supports supports_;
  Translation translation_;
  ActionLog* log_;
};

// A kind whose loaded repeaters are the ones added to it and not closed, in adding order.
class FakeKind : public ondix::RepeaterKind {
 public:
  FakeKind(std::string className, std::vector<std::string> typeWords,
           Supports supports = Supports::AllActions, Translation translation = Translation::Kind)
      : className_(std::move(className)),
        typeWords_(std::move(typeWords)),
        supports_(supports),
        translation_(translation) {}

  std::shared_ptr<FakeRepeater> add(FakeSpec spec, ActionLog* log = nullptr) {
    auto r = std::make_shared<FakeRepeater>(*this, std::move(spec), supports_, translation_, log);
    repeaters_.push_back(r);
    return r;
  }

  std::vector<std::string> typeWords() const override { return typeWords_; }
  std::vector<ondix::RepeaterPtr> findAll() const override {
    ++findAllCalls;
    std::vector<ondix::RepeaterPtr> loaded;
    for (const auto& r : repeaters_)
      if (r->status() != ondix::RepeaterStatus::Closed) loaded.push_back(r);
    return loaded;
  }
  std::vector<std::string> sourceDevices() const override { return ins; }
  std::vector<std::string> destinationDevices() const override { return outs; }
  // A fake kind launches nothing, as a kind not available here, and keeps no defaults.
  void launchLine(const ondix::LaunchLine& line, ondix::IncludeDefaults) const override {
    throw corekit::UnsupportedError(line.type + " repeaters are not available on this system");
  }
  void launchSaved(const std::string&, const std::string& type, const corekit::IniSection&,
                   const std::vector<std::string>&) const override {
    throw corekit::UnsupportedError(type + " repeaters are not available on this system");
  }
  std::string defaultsText(const corekit::IniSection&, const std::string&) const override {
    return "";
  }
  std::string changeDefaults(corekit::IniSection&, const corekit::IniSection&, const std::string&,
                             const std::vector<std::string>&) const override {
    return "";
  }
  std::string shortcutHelp(const std::string& type) const override { return "Launch " + type; }
  std::string launchHelp() const override { return "For " + className_ + ":"; }
  ondix::DefaultsHelp defaultsHelp() const override { return {.repeaters = className_ + "s"}; }
  std::string stopHelp() const override { return className_ + ": stops"; }

  std::vector<std::string> ins;
  std::vector<std::string> outs;
  mutable int findAllCalls = 0;

 private:
  std::string className_;
  std::vector<std::string> typeWords_;
  Supports supports_;
  Translation translation_;
  std::vector<std::shared_ptr<FakeRepeater>> repeaters_;
};

inline const ondix::RepeaterKind& FakeRepeater::kind() const { return kind_; }

// A registry with a window-like kind ("VACRepeater": MME/KS, all actions, own-type
// translation) and a process-like kind ("SoXRepeater": close only), put in use for the
// fixture's lifetime.
struct FakeRegistry {
  std::shared_ptr<FakeKind> vac =
      std::make_shared<FakeKind>("VACRepeater", std::vector<std::string>{"MME", "KS"},
                                 Supports::AllActions, Translation::OwnType);
  std::shared_ptr<FakeKind> sox = std::make_shared<FakeKind>(
      "SoXRepeater", std::vector<std::string>{"SoX"}, Supports::CloseOnly);
  ondix::RepeaterRegistry registry;
  ondix::ScopedRegistry scope{registry};
  ActionLog log;

  FakeRegistry() {
    registry.registerClass(vac);
    registry.registerClass(sox);
  }
  std::shared_ptr<FakeRepeater> addVac(FakeSpec spec) { return vac->add(std::move(spec), &log); }
  std::shared_ptr<FakeRepeater> addSox(FakeSpec spec) {
    spec.type = "SoX";
    return sox->add(std::move(spec), &log);
  }
};

// ---- Terminal: scripted input lines, captured output ----------------------------------

// Installs, for its lifetime, a terminal that reads the given lines one by one (then end
// of input) and keeps everything written, prompts included. Width 79 unless given.
class ScriptedTerminal {
 public:
  explicit ScriptedTerminal(const std::vector<std::string>& lines = {}, int width = 79)
      : in_(joinLines(lines)), terminal_(in_, out_, err_, width), scope_(terminal_) {}

  std::string output() const { return out_.str(); }
  std::string errors() const { return err_.str(); }
  void clearOutput() { out_.str(""); }
  corekit::StreamTerminal& terminal() { return terminal_; }

 private:
  static std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
  }

  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
  corekit::StreamTerminal terminal_;
  corekit::ScopedTerminal scope_;
};

// ---- Files and environment: a temporary folder, an environment variable for a while --

// A fresh empty folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    auto base = std::filesystem::temp_directory_path();
    std::random_device rd;
    do {
      path_ = base / ("ondix-test-" + std::to_string(rd()) + "-" + std::to_string(++counter));
    } while (std::filesystem::exists(path_));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder, as a text.
  std::string operator/(const std::string& name) const {
    return platform::fromPath((path_ / platform::toPath(name)).make_preferred());
  }
  // Writes a file inside the folder (folders on the way are made) and gives its path.
  std::string write(const std::string& name, const std::string& text) const {
    auto p = path_ / platform::toPath(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return platform::fromPath(p);
  }
  // A file's whole content.
  static std::string read(const std::string& path) {
    std::ifstream in(platform::toPath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
};

// Points the program's configuration at a fresh folder of its own for the scope (the lock
// files of the commands go there), then back.
class ScopedConfFolder {
 public:
  ScopedConfFolder() : old_(corekit::conf().confFolder) {
    corekit::conf().confFolder = platform::fromPath(folder_.path());
  }
  ~ScopedConfFolder() { corekit::conf().confFolder = old_; }
  ScopedConfFolder(const ScopedConfFolder&) = delete;
  ScopedConfFolder& operator=(const ScopedConfFolder&) = delete;

 private:
  TempFolder folder_;
  std::string old_;
};

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), old_(platform::getEnv(name_)) {
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value)
      platform::setEnv(name_, *value);
    else
      platform::unsetEnv(name_);
  }
  std::string name_;
  std::optional<std::string> old_;
};

// ---- SoX launches: a SoX kind that records launches instead of starting processes -----

// One launch as the kind received it, with the arguments it prepared.
struct SoXLaunch {
  std::string source;
  std::string destination;
  std::string name;
  std::vector<std::string> arguments;  // the prepared list, without the program
};

// A SoX kind with given device lists. Its launch prepares the options as the real one does
// (so that their effects give the marker's command) and records the launch; with
// `failLaunch` set it then fails as a process that ended at once.
class FakeSoXKind : public ondix::SoXKind {
 public:
  std::vector<std::string> typeWords() const override { return {"SoX"}; }
  std::vector<ondix::RepeaterPtr> findAll() const override { return {}; }
  std::vector<std::string> sourceDevices() const override { return ins; }
  std::vector<std::string> destinationDevices() const override { return outs; }
  ondix::RepeaterPtr launch(const std::string& source, const std::string& destination,
                            ondix::SoXOptions& opts, const std::string& name) const override {
    opts.prepareCommandLine("/opt/sox", source, destination, name);
    launches.push_back({source, destination, name, opts.elements()});
    if (failLaunch) throw corekit::ValueError("SoX process run failure");
    return nullptr;
  }

  std::vector<std::string> ins;
  std::vector<std::string> outs;
  bool failLaunch = false;
  mutable std::vector<SoXLaunch> launches;
};

}  // namespace fakes
