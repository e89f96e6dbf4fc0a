/*
 * Drives one Audio Repeater dialog through the desktop interface. Nothing about the dialog is
 * cached but its handle, so type, name, status and devices are read again from the title and the
 * controls on each call and can change between two calls. Clicks and the close request are posted,
 * so those calls return before the dialog has acted on them. close() therefore polls for the
 * window to vanish, and ends the process if it stays.
 */
#include "vac/vacrepeater.h"

#include "corekit/errors.h"
#include "repeaters/devicenames.h"

namespace ondix {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, std::string_view suffix) {
  // The size test must come first: for a shorter text the unsigned subtraction would wrap round
  // and compare would throw std::out_of_range.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string vacTitleType(const std::string& title) {
  // The longer prefix is tested first, because a Kernel Streaming title also begins with "Audio
  // Repeater" and would otherwise count as MME.
  if (startsWith(title, "Audio Repeater (Kernel Streaming)")) return "KS";
  if (startsWith(title, "Audio Repeater")) return "MME";
  if (endsWith(title, ":KS")) return "KS";
  if (endsWith(title, ":MME")) return "MME";
  return {};
}

std::string vacTitleName(const std::string& title) {
  if (startsWith(title, "Audio Repeater ")) return {};
  // Cutting at the last colon keeps colons inside the name: "hall:left:KS" gives "hall:left".
  if (endsWith(title, ":KS") || endsWith(title, ":MME")) return title.substr(0, title.rfind(':'));
  return title;
}

std::string VACRepeater::title() const { return desktop().windowText(hwndRoot); }

// The class alone proves little, as #32770 is the standard Windows dialog class shared by many
// programs; the title decides.
bool VACRepeater::isValid() const {
  return desktop().isWindow(hwndRoot) && desktop().className(hwndRoot) == kDialogClass &&
         !type().empty();
}

std::string VACRepeater::type() const { return vacTitleType(title()); }

std::string VACRepeater::name() const {
  if (!desktop().isWindow(hwndRoot)) return {};
  return vacTitleName(title());
}

RepeaterStatus VACRepeater::status() const {
  platform::Desktop& d = desktop();
  if (!d.isWindow(hwndRoot)) return RepeaterStatus::Closed;
  platform::WindowHandle button = d.dialogItem(hwndRoot, kStartStopButton);
  if (!button || !d.isEnabled(button)) return RepeaterStatus::Frozen;
  platform::WindowHandle source = d.dialogItem(hwndRoot, kWaveInCombo);
  if (!source) return RepeaterStatus::Frozen;
  // The running state is inferred: the source list is taken to be disabled while the repeater
  // runs. A missing list or an unusable button has already been reported as Frozen.
  return d.isEnabled(source) ? RepeaterStatus::Stopped : RepeaterStatus::Running;
}

std::string VACRepeater::windowText(int controlId) const {
  platform::Desktop& d = desktop();
  platform::WindowHandle control = d.dialogItem(hwndRoot, controlId);
  if (!control) return {};
  std::string cls = d.className(control);
  if (cls == "Static") return d.windowText(control);
  if (cls == "ComboBox") {
    ComboBox box(d, control);
    return box.itemText(box.index());
  }
  return {};
}

ComboBox VACRepeater::waveInControl() const {
  return ComboBox(desktop(), desktop().dialogItem(hwndRoot, kWaveInCombo));
}

ComboBox VACRepeater::waveOutControl() const {
  return ComboBox(desktop(), desktop().dialogItem(hwndRoot, kWaveOutCombo));
}

void VACRepeater::setRawSource(const std::string& device) { waveInControl().select(device); }
void VACRepeater::setRawDestination(const std::string& device) { waveOutControl().select(device); }

std::vector<std::string> VACRepeater::sourceDevices() const { return waveInControl().items(); }
std::vector<std::string> VACRepeater::destinationDevices() const {
  return waveOutControl().items();
}

std::string VACRepeater::translateSpecialDeviceNames(const std::string& spec) const {
  return ondix::translateSpecialDeviceNames(spec, Direction::Forward, cableNamingOf(type()));
}

int VACRepeater::processId() const { return desktop().processId(hwndRoot); }

void VACRepeater::close() {
  platform::Desktop& d = desktop();
  int owner = processId();
  d.postMessage(hwndRoot, WM_Close, 0, 0);
  const VACWaits& waits = kind_.waits;
  // The wait is bounded by closeChecks times closePauseMs; 10 checks with pauses of 200 ms would
  // allow about 2 seconds. An empty class name means that the window no longer exists.
  for (int check = 1; check <= waits.closeChecks; ++check) {
    if (d.className(hwndRoot).empty()) return;
    kind_.system().pause(waits.closePauseMs);
  }
  // A handle whose window is gone may name another program's window by now: only the
  // process that owned the dialog when it was asked to close is ended.
  int pid = processId();
  // A process ID of 0 means that the window went away during the last pause, so nothing is left to
  // end.
  if (pid == 0 || pid != owner) return;
  try {
    kind_.system().terminate(pid);
  } catch (const corekit::Error&) {
    throw corekit::CommandError("Unable to terminate repeater, processId " + std::to_string(pid));
  }
}

void VACRepeater::toggleRunning() {
  platform::Desktop& d = desktop();
  if (!d.isWindow(hwndRoot)) return;
  d.postMessage(d.dialogItem(hwndRoot, kStartStopButton), BM_Click, 0, 0);
}

void VACRepeater::setRunning(bool wantRunning) {
  if (!desktop().isWindow(hwndRoot)) return;
  // The button toggles, so a click in the wanted state would undo it: setRunning(true) would stop
  // a running repeater.
  if (wantRunning == isRunning()) return;
  toggleRunning();
}

void VACRepeater::show() { desktop().showWindow(hwndRoot, SW_Restore); }
// Minimises the window, which show() reverses with SW_Restore.
void VACRepeater::hide() { desktop().showWindow(hwndRoot, SW_Minimize); }

std::string VACRepeater::info() const {
  return description() + "\nName " + name() + ", from " + source() + " to " + destination() +
         ".\nWindow root " + std::to_string(hwndRoot) + ", process ID " +
         std::to_string(processId()) + ".\n";
}

}  // namespace ondix
