#pragma once
// A fake desktop of windows and a fake system for the VAC kind: Audio Repeater dialogs
// that answer the messages the kind sends, and a program start that makes one.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corekit/errors.h"
#include "platform/desktop.h"
#include "platform/wincmdline.h"
#include "vac/combobox.h"
#include "vac/vacoptions.h"
#include "vac/vacrepeater.h"
#include "vac/vacsystem.h"

namespace fakes {

using platform::WindowHandle;

// What a dialog does when asked to close.
enum class OnClose { Closes, Ignores };

struct FakeWindow {
  std::string cls;
  std::string text;
  int pid = 0;
  WindowHandle owner = 0;
  bool enabled = true;
  int showState = -1;  // the last one set
  std::vector<std::string> items;
  int selected = -1;
  std::map<int, WindowHandle> controls;
  OnClose onClose = OnClose::Closes;
};

inline FakeWindow fakeWindow(std::string cls, std::string text, int pid = 0,
                             WindowHandle owner = 0) {
  FakeWindow w;
  w.cls = std::move(cls);
  w.text = std::move(text);
  w.pid = pid;
  w.owner = owner;
  return w;
}

inline FakeWindow fakeCombo(std::vector<std::string> items) {
  FakeWindow w = fakeWindow("ComboBox", "");
  w.items = std::move(items);
  return w;
}

// A message as the desktop received it: "post 16 to 7", "send 334 1 to 9", "show 9 at 7".
using MessageLog = std::vector<std::string>;

class FakeDesktop : public platform::Desktop {
 public:
  // A top-level window, added last in the desktop's order.
  WindowHandle addTopLevel(FakeWindow w) {
    WindowHandle h = add(std::move(w));
    order.push_back(h);
    return h;
  }
  // A control of `dialog` with this id.
  WindowHandle addControl(WindowHandle dialog, int id, FakeWindow w) {
    w.pid = windows.at(dialog).pid;
    WindowHandle h = add(std::move(w));
    windows.at(dialog).controls[id] = h;
    return h;
  }
  // An Audio Repeater dialog: button 1000, combo boxes 1001 and 1002; stopped.
  WindowHandle addDialog(int pid, const std::string& title, std::vector<std::string> ins = {},
                         std::vector<std::string> outs = {}) {
    WindowHandle d = addTopLevel(fakeWindow("#32770", title, pid));
    addControl(d, 1000, fakeWindow("Button", "Start"));
    addControl(d, 1001, fakeCombo(std::move(ins)));
    addControl(d, 1002, fakeCombo(std::move(outs)));
    return d;
  }
  FakeWindow& at(WindowHandle h) { return windows.at(h); }
  WindowHandle control(WindowHandle dialog, int id) { return windows.at(dialog).controls.at(id); }
  void destroy(WindowHandle h) {
    auto it = windows.find(h);
    if (it == windows.end()) return;
    for (auto& [id, c] : it->second.controls) destroy(c);
    windows.erase(it);
    std::erase(order, h);
  }

  std::vector<WindowHandle> topLevelWindows() const override {
    ++enumerations;
    return order;
  }
  bool isWindow(WindowHandle h) const override { return windows.count(h) > 0; }
  std::string className(WindowHandle h) const override {
    ++classNameCalls;
    auto w = find(h);
    return w ? w->cls : "";
  }
  std::string windowText(WindowHandle h) const override {
    auto w = find(h);
    return w ? w->text : "";
  }
  WindowHandle dialogItem(WindowHandle dialog, int id) const override {
    auto w = find(dialog);
    if (!w) return 0;
    auto c = w->controls.find(id);
    return c == w->controls.end() ? 0 : c->second;
  }
  bool isEnabled(WindowHandle h) const override {
    auto w = find(h);
    return w && w->enabled;
  }
  WindowHandle owner(WindowHandle h) const override {
    auto w = find(h);
    return w ? w->owner : 0;
  }
  int processId(WindowHandle h) const override {
    auto w = find(h);
    return w ? w->pid : 0;
  }
  bool postMessage(WindowHandle h, unsigned message, std::uintptr_t, std::intptr_t) override {
    log.push_back("post " + std::to_string(message) + " to " + std::to_string(h));
    auto it = windows.find(h);
    if (it == windows.end()) return false;
    if (message == ondix::VACRepeater::WM_Close && it->second.onClose == OnClose::Closes)
      destroy(h);
    if (message == ondix::VACRepeater::BM_Click && it->second.enabled) toggle(h);
    return true;
  }
  std::intptr_t sendMessage(WindowHandle h, unsigned message, std::uintptr_t wParam,
                            std::intptr_t) override {
    auto it = windows.find(h);
    if (it == windows.end()) return 0;
    FakeWindow& w = it->second;
    switch (message) {
      case ondix::ComboBox::CB_GetCount: return static_cast<std::intptr_t>(w.items.size());
      case ondix::ComboBox::CB_GetCurSel: return w.selected;
      case ondix::ComboBox::CB_SetCurSel:
        log.push_back("select " + std::to_string(wParam) + " at " + std::to_string(h));
        w.selected = static_cast<int>(wParam) < static_cast<int>(w.items.size())
                         ? static_cast<int>(wParam)
                         : -1;
        return w.selected;
    }
    return 0;
  }
  std::string comboItemText(WindowHandle h, int index) override {
    auto w = find(h);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size())) return {};
    return w->items[static_cast<size_t>(index)];
  }
  void showWindow(WindowHandle h, int showState) override {
    log.push_back("show " + std::to_string(showState) + " at " + std::to_string(h));
    if (auto it = windows.find(h); it != windows.end()) it->second.showState = showState;
  }
  bool isMinimised(WindowHandle h) const override {
    auto w = find(h);
    return w && (w->showState == 6 || w->showState == 7);
  }

  std::map<WindowHandle, FakeWindow> windows;
  std::vector<WindowHandle> order;
  MessageLog log;
  mutable int enumerations = 0;
  mutable int classNameCalls = 0;

 private:
  WindowHandle add(FakeWindow w) {
    WindowHandle h = next_++;
    windows.emplace(h, std::move(w));
    return h;
  }
  const FakeWindow* find(WindowHandle h) const {
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : &it->second;
  }
  // A click on a dialog's start/stop button: the source list is disabled while running.
  void toggle(WindowHandle button) {
    for (auto& [h, w] : windows)
      for (auto& [id, c] : w.controls)
        if (id == 1000 && c == button) {
          FakeWindow& source = windows.at(w.controls.at(1001));
          source.enabled = !source.enabled;
          return;
        }
  }
  WindowHandle next_ = 0x100;
};

// One program start as the system received it.
struct FakeStart {
  std::string commandLine;
  platform::StartWindow window;
  int pid;
};

// What a started fake Audio Repeater does.
// OtherWindowsFirst: an owned dialog and an unowned window of another class stand
// before the program's dialog.
enum class FakeProgram { Dialog, OtherWindowsFirst, NoWindow };

// A system whose started programs behave like the Audio Repeater: each start makes a
// dialog titled by /WindowName (else the program's own title), its lists filled with
// `ins` and `outs`, the /Input and /Output items selected and running with /AutoStart.
// The dialog appears after `pausesBeforeWindow` pauses.
class FakeVACSystem : public ondix::VACSystem {
 public:
  platform::Desktop& desktop() override { return desk; }
  int startProgram(const std::string& commandLine, platform::StartWindow window) override {
    if (failStart) throw corekit::IOError("Cannot start " + commandLine + ": not found");
    int pid = nextPid++;
    starts.push_back({commandLine, window, pid});
    commandLines[pid] = commandLine;
    pending.push_back({pid, pausesBeforeWindow});
    appear();
    return pid;
  }
  bool waitUntilIdle(int pid, int timeoutMs) override {
    idleWaits.push_back({pid, timeoutMs});
    return true;
  }
  std::optional<std::string> commandLineOf(int pid) override {
    auto it = commandLines.find(pid);
    if (it == commandLines.end()) return std::nullopt;
    return it->second;
  }
  bool terminate(int pid) override {
    if (failTerminate) throw corekit::IOError("access denied");
    terminated.push_back(pid);
    for (auto h : std::vector<WindowHandle>(desk.order))
      if (desk.processId(h) == pid) desk.destroy(h);
    return commandLines.erase(pid) > 0;
  }
  void pause(int milliseconds) override {
    pauses.push_back(milliseconds);
    if (onPause) onPause();
    for (auto& p : pending) --p.second;
    appear();
  }

  int pausedMs() const {
    int total = 0;
    for (int p : pauses) total += p;
    return total;
  }
  // The dialog of the last start.
  WindowHandle lastDialog() const { return lastDialog_; }

  FakeDesktop desk;
  std::vector<std::string> ins = {"Line 1 (Virtual Audio Cable)", "Line 2 (Virtual Audio Cable)",
                                  "Microphone (USB Audio)"};
  std::vector<std::string> outs = {"Microsoft Sound Mapper", "Line 1 (Virtual Audio Cable)",
                                   "Speakers (USB Audio)", "Speakers (HDMI)"};
  FakeProgram program = FakeProgram::Dialog;
  int pausesBeforeWindow = 0;
  bool failStart = false;
  bool failTerminate = false;
  std::function<void()> onPause;
  OnClose newDialogsOnClose = OnClose::Closes;
  std::vector<FakeStart> starts;
  std::map<int, std::string> commandLines;
  std::vector<int> terminated;
  std::vector<int> pauses;
  std::vector<std::pair<int, int>> idleWaits;  // pid, timeout
  int nextPid = 4000;

 private:
  void appear() {
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->second > 0) {
        ++it;
        continue;
      }
      open(it->first);
      it = pending.erase(it);
    }
  }
  void open(int pid) {
    if (program == FakeProgram::NoWindow) return;
    std::vector<std::string> words = platform::splitWindowsCommandLine(commandLines.at(pid));
    bool ks = words.front().find("audiorepeater_ks.exe") != std::string::npos;
    words.erase(words.begin());
    ondix::VACOptions opts(words);
    std::string title =
        opts.get("WindowName")
            .value_or(ks ? "Audio Repeater (Kernel Streaming) 1.0" : "Audio Repeater (MME) 1.0");
    lastDialog_ = desk.addDialog(pid, title, ins, outs);
    desk.at(lastDialog_).onClose = newDialogsOnClose;
    selectFromOptions(lastDialog_, opts);
    if (program == FakeProgram::OtherWindowsFirst) {
      // A window of the same program, owned by the dialog, stands before it.
      WindowHandle tip =
          desk.addTopLevel(fakeWindow("#32770", "Audio Repeater tip", pid, lastDialog_));
      std::erase(desk.order, tip);
      desk.order.insert(desk.order.begin(), tip);
      // And its thread's input-method window: top-level, unowned, no dialog.
      WindowHandle ime = desk.addTopLevel(fakeWindow("IME", "Default IME", pid));
      std::erase(desk.order, ime);
      desk.order.insert(desk.order.begin(), ime);
    }
  }
  void selectFromOptions(WindowHandle d, const ondix::VACOptions& opts) {
    auto pick = [&](int id, const std::string& name) {
      FakeWindow& box = desk.at(desk.control(d, id));
      for (size_t i = 0; i < box.items.size(); ++i)
        if (box.items[i] == name) box.selected = static_cast<int>(i);
    };
    if (auto in = opts.get("Input")) pick(1001, *in);
    if (auto out = opts.get("Output")) pick(1002, *out);
    if (opts.contains("AutoStart")) desk.at(desk.control(d, 1001)).enabled = false;
  }

  std::vector<std::pair<int, int>> pending;  // pid, pauses left before its window
  WindowHandle lastDialog_ = 0;
};

}  // namespace fakes
