#pragma once
// VAC repeaters: the dialog windows of the Audio Repeater program of Virtual Audio Cable
// (MME and KS), recognised among the desktop's windows and driven by window messages.
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "repeaters/devicenames.h"
#include "repeaters/repeater.h"
#include "vac/combobox.h"
#include "vac/vacsystem.h"

namespace ondix {

class VACOptions;
class VACRepeater;

// How a launched Audio Repeater shows its window at first.
enum class LaunchShown { Minimised, ProgramDefault };

// How the short names of the cables read for repeaters of `type`: as "Virtual Cable N"
// for exactly "KS", as the cables' line, mic and S/PDIF devices otherwise.
CableNaming cableNamingOf(std::string_view type);

// The kind: finds Audio Repeater dialogs on the desktop and starts new programs.
class VACRepeaterKind : public RepeaterKind {
 public:
  explicit VACRepeaterKind(std::shared_ptr<VACSystem> system,
                           Availability availability = Availability::Here)
      : system_(std::move(system)), availability_(availability) {}

  // As constructed: the program's kind is Here where the system has a desktop of windows.
  Availability availability() const override { return availability_; }
  // A line: its options; one endpoint alone, or a third word without a colon, names the
  // window. With devices, the new window's own lists are chosen from, it is started, and
  // a name saves it; any failure after its launch closes it again. Without, the program
  // starts by itself (hidden) when both endpoints are options, else shown for set-up.
  void launchLine(const LaunchLine& line, IncludeDefaults defaults) const override;
  // The saved options hold the devices: the program opens with them and starts by itself.
  void launchSaved(const std::string& name, const std::string& type,
                   const corekit::IniSection& entry,
                   const std::vector<std::string>& temporaryOptions) const override;
  std::string defaultsText(const corekit::IniSection& config,
                           const std::string& type) const override;
  // Each word adds an option ("/Name:value") or removes one ("-/Name").
  std::string changeDefaults(corekit::IniSection& user, const corekit::IniSection& config,
                             const std::string& type,
                             const std::vector<std::string>& words) const override;
  std::string shortcutHelp(const std::string& type) const override;
  std::string launchHelp() const override;
  DefaultsHelp defaultsHelp() const override;
  std::string stopHelp() const override;
  // A VAC device is waited for once listed: the lists need not show Kernel Streaming and
  // cable names.
  EndpointWait endpointWait(const std::string& type, const std::string& spec) const override;
  std::string deviceNameOf(const std::string& type, const std::string& spec) const override;
  std::vector<std::string> typeWords() const override { return {"MME", "KS"}; }
  // Every word that begins with "/" is an option, wherever it stands; options compare in
  // the table's order and letter case (VACOptions), so their order in a line is free.
  std::size_t optionLength(const std::vector<std::string>& words, std::size_t at,
                           std::size_t endpointsRead, std::size_t othersRead) const override;
  std::vector<std::string> canonicalOptions(std::vector<std::string> words) const override;
  // A short name ("L1", "v01", "Mapper") as a window reports it back: "l1", "v1", "mapper".
  std::string canonicalEndpoint(const std::string& type, const std::string& spec) const override;
  // One repeater per valid Audio Repeater dialog, in the desktop's order.
  std::vector<RepeaterPtr> findAll() const override;
  // Starts the program of `rtype` ("MME" or "KS", else ValueError) with the options'
  // text, minimised and not activated unless shown, and returns the repeater of its first
  // top-level window that has no owner, once the program has finished its start-up (or
  // after waits.startUpMs). Throws ValueError "Repeater not launched or window not
  // found" when no such window comes within the searches (the process stays).
  std::shared_ptr<VACRepeater> launch(const std::string& rtype, const VACOptions& opts,
                                      LaunchShown shown) const;

  VACSystem& system() const { return *system_; }
  platform::Desktop& desktop() const { return system_->desktop(); }
  VACWaits waits;

 private:
  std::shared_ptr<VACSystem> system_;
  Availability availability_;
};

// Registers the VAC kind with the program's registry (once, at start-up, before the SoX
// kind); where the system has no desktop of windows its words say it is not available.
void registerVACRepeaterKind();

// One Audio Repeater dialog. Every property is read from the live window.
class VACRepeater : public Repeater {
 public:
  // The dialog's fixed values (Windows values).
  static constexpr const char* kDialogClass = "#32770";
  static constexpr int kStartStopButton = 1000;
  static constexpr int kWaveInCombo = 1001;
  static constexpr int kWaveOutCombo = 1002;
  static constexpr unsigned WM_Close = 0x10;
  static constexpr unsigned BM_Click = 0xF5;
  static constexpr int SW_Restore = 9;
  static constexpr int SW_Minimize = 6;

  VACRepeater(const VACRepeaterKind& kind, platform::WindowHandle hwndRoot)
      : hwndRoot(hwndRoot), kind_(kind) {}

  const RepeaterKind& kind() const override { return kind_; }
  // A live window of the dialog class whose title gives a kind.
  bool isValid() const;
  // "KS", "MME" or "" from the title.
  std::string type() const override;
  std::string name() const override;
  RepeaterStatus status() const override;
  std::string rawSource() const override { return windowText(kWaveInCombo); }
  std::string rawDestination() const override { return windowText(kWaveOutCombo); }
  // Select the item with exactly this text; ValueError when there is none.
  void setRawSource(const std::string& device);
  void setRawDestination(const std::string& device);
  ComboBox waveInControl() const;
  ComboBox waveOutControl() const;
  // The items of the dialog's own device lists.
  std::vector<std::string> sourceDevices() const override;
  std::vector<std::string> destinationDevices() const override;
  // The shared short-name rule with this repeater's own type.
  std::string translateSpecialDeviceNames(const std::string& spec) const override;

  // Posts WM_CLOSE and checks whether the window is gone; when it is still there after
  // the checks, ends its process. CommandError "Unable to terminate repeater, processId
  // <id>" when that fails.
  void close() override;
  // Posts a click to the start/stop button; nothing when the window is gone.
  void toggleRunning();
  void setRunning(bool wantRunning) override;
  void show() override;
  void hide() override;
  std::string info() const override;
  // Rebuilt from the process's own command line: "<type> <in> <out> <options>[ :<name>]".
  std::string userCommand() const override;
  std::optional<RepeaterHandle> handle() const override {
    return RepeaterHandle{"window", static_cast<std::uint64_t>(hwndRoot)};
  }

  // The text the control shows: a static's text, a combo box's selected item, else "".
  std::string windowText(int controlId) const;
  int processId() const;

  const platform::WindowHandle hwndRoot;

 private:
  platform::Desktop& desktop() const { return kind_.desktop(); }
  std::string title() const;
  const VACRepeaterKind& kind_;
};

// The kind of an Audio Repeater title: "KS", "MME" or "" (no repeater).
std::string vacTitleType(const std::string& title);
// The custom name in an Audio Repeater title; "" for the program's own titles.
std::string vacTitleName(const std::string& title);
// The program of the kind in `folder` (the default folder when empty), joined with one
// backslash. ValueError for a kind other than "MME" or "KS".
std::string vacProgramPath(const std::string& folder, const std::string& rtype);
// The command line of a launch: the program in double quotes, a blank, the options' text.
std::string vacLaunchText(const std::string& programPath, const VACOptions& opts);
// The user's part of an Audio Repeater command line: its options without the program,
// Input, Output, WindowName and AutoStart, as text. Fails as the options do.
std::string vacUserOptions(const std::string& commandLine);

}  // namespace ondix
