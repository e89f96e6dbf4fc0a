// No desktop of windows here: nothing is found and every message goes nowhere.
#include "platform/desktop.h"

namespace platform {

namespace {

// Holds no state, so any instance answers like any other. The answers are the interface's own
// values for a window that is gone or was never there: 0, false, or an empty string.
class EmptyDesktop : public Desktop {
 public:
  std::vector<WindowHandle> topLevelWindows() const override { return {}; }
  bool isWindow(WindowHandle) const override { return false; }
  std::string className(WindowHandle) const override { return {}; }
  std::string windowText(WindowHandle) const override { return {}; }
  WindowHandle dialogItem(WindowHandle, int) const override { return 0; }
  bool isEnabled(WindowHandle) const override { return false; }
  WindowHandle owner(WindowHandle) const override { return 0; }
  int processId(WindowHandle) const override { return 0; }
  // False tells the caller that nothing was queued; the 0 from sendMessage below can't be told
  // apart from a window's real answer of 0.
  bool postMessage(WindowHandle, unsigned, std::uintptr_t, std::intptr_t) override { return false; }
  std::intptr_t sendMessage(WindowHandle, unsigned, std::uintptr_t, std::intptr_t) override {
    return 0;
  }
  std::string comboItemText(WindowHandle, int) override { return {}; }
  void showWindow(WindowHandle, int) override {}
  bool isMinimised(WindowHandle) const override { return false; }
};

}  // namespace

bool hasDesktopWindows() { return false; }

// Never null, so a caller can use the result without asking hasDesktopWindows() first.
std::unique_ptr<Desktop> systemDesktop() { return std::make_unique<EmptyDesktop>(); }

}  // namespace platform
