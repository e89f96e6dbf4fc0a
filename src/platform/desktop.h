#pragma once
// The desktop's top-level windows and their controls, and the window messages that drive
// them. Message numbers and show states are the Windows values. Where the system has no
// such desktop, the desktop is empty: no windows, and every message goes nowhere.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A window, as an opaque number; 0 is no window.
using WindowHandle = std::uintptr_t;

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The top-level windows in the system's order (topmost first).
  virtual std::vector<WindowHandle> topLevelWindows() const = 0;
  // Whether the handle still names a window.
  virtual bool isWindow(WindowHandle window) const = 0;
  // The window's class name; "" when it is gone or the name can't be read.
  virtual std::string className(WindowHandle window) const = 0;
  // The window's title (a control's text); "" when it is gone.
  virtual std::string windowText(WindowHandle window) const = 0;
  // The dialog's control with this id; 0 when it has none.
  virtual WindowHandle dialogItem(WindowHandle dialog, int controlId) const = 0;
  virtual bool isEnabled(WindowHandle window) const = 0;
  // The window's owner window; 0 when it has none.
  virtual WindowHandle owner(WindowHandle window) const = 0;
  // The id of the process that made the window; 0 when there is none.
  virtual int processId(WindowHandle window) const = 0;

  // Queues a message and returns at once; false when it could not be queued.
  virtual bool postMessage(WindowHandle window, unsigned message, std::uintptr_t wParam,
                           std::intptr_t lParam) = 0;
  // Delivers a message, waits for it to be handled and gives the window's answer.
  virtual std::intptr_t sendMessage(WindowHandle window, unsigned message, std::uintptr_t wParam,
                                    std::intptr_t lParam) = 0;
  // The text of a combo box's item: its length is asked first, so a text of any length
  // is read whole. "" for an index that has no item.
  virtual std::string comboItemText(WindowHandle comboBox, int index) = 0;
  // Sets the window's show state (9 restores, 6 minimises, ...).
  virtual void showWindow(WindowHandle window, int showState) = 0;
  // Whether the window is minimised.
  virtual bool isMinimised(WindowHandle window) const = 0;
};

// Whether this system has a desktop of windows to drive.
bool hasDesktopWindows();

// The system's own desktop (an empty one where there is none).
std::unique_ptr<Desktop> systemDesktop();

}  // namespace platform
