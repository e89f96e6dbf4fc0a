// The Windows desktop: EnumWindows, window and control queries, messages.
#include <windows.h>

#include <algorithm>

#include "platform/desktop.h"
#include "platform/utf16.h"

namespace platform {

namespace {

// The number is the HWND's own value, so it converts back unchanged, and a null HWND becomes 0,
// the "no window" handle.
HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
WindowHandle toHandle(HWND window) { return reinterpret_cast<WindowHandle>(window); }

// EnumWindows calls this before it returns, so `list` may point at the caller's local vector.
// Returning FALSE would end the walk early.
BOOL CALLBACK collectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(toHandle(window));
  return TRUE;
}

// Keeps nothing between calls: each method asks the system afresh, so a window may vanish between
// two of them.
class WindowsDesktop : public Desktop {
 public:
  std::vector<WindowHandle> topLevelWindows() const override {
    std::vector<WindowHandle> windows;
    // A failure of the walk leaves the windows found so far.
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
  }

  bool isWindow(WindowHandle window) const override { return IsWindow(toHwnd(window)) != 0; }

  std::string className(WindowHandle window) const override {
    // Class names are at most 256 characters long.
    wchar_t name[257] = {};
    // The size passed counts the terminator, the result doesn't: for "Button" n is 6. 0 means the
    // call failed.
    int n = GetClassNameW(toHwnd(window), name, 257);
    return n > 0 ? fromWide(std::wstring_view(name, n)) : std::string();
  }

  std::string windowText(WindowHandle window) const override {
    HWND h = toHwnd(window);
    int length = GetWindowTextLengthW(h);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // The length asked for can be more than the text needs, so the count copied decides: with
    // length 10 and 8 characters copied, the 11-character buffer shrinks to 8.
    int n = GetWindowTextW(h, text.data(), length + 1);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return fromWide(text);
  }

  WindowHandle dialogItem(WindowHandle dialog, int controlId) const override {
    return toHandle(GetDlgItem(toHwnd(dialog), controlId));
  }

  bool isEnabled(WindowHandle window) const override {
    return IsWindowEnabled(toHwnd(window)) != 0;
  }

  WindowHandle owner(WindowHandle window) const override {
    return toHandle(GetWindow(toHwnd(window), GW_OWNER));
  }

  int processId(WindowHandle window) const override {
    DWORD pid = 0;
    // The call returns the thread's id, which is 0 when the handle names no window; the process id
    // comes back through `pid`.
    if (!GetWindowThreadProcessId(toHwnd(window), &pid)) return 0;
    return static_cast<int>(pid);
  }

  bool postMessage(WindowHandle window, unsigned message, std::uintptr_t wParam,
                   std::intptr_t lParam) override {
    // True says only that the message was queued, not that the window has handled it.
    return PostMessageW(toHwnd(window), message, wParam, lParam) != 0;
  }

  std::intptr_t sendMessage(WindowHandle window, unsigned message, std::uintptr_t wParam,
                            std::intptr_t lParam) override {
    return SendMessageW(toHwnd(window), message, wParam, lParam);
  }

  std::string comboItemText(WindowHandle comboBox, int index) override {
    HWND h = toHwnd(comboBox);
    // CB_ERR is -1, the answer to an index without an item.
    LRESULT length = SendMessageW(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length < 0) return {};
    // Room for the text and its terminator; the answer gives the characters written.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // This message has no parameter for the buffer's size, which is why the length had to be asked
    // first.
    LRESULT n = SendMessageW(h, CB_GETLBTEXT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(text.data()));
    if (n == CB_ERR || n < 0) return {};
    // Taking the smaller count means the resize can only shorten and also cuts off the terminator:
    // length 5 and n 5 leave 5 of 6 characters.
    text.resize(std::min(static_cast<size_t>(n), static_cast<size_t>(length)));
    return fromWide(text);
  }

  void showWindow(WindowHandle window, int showState) override {
    // ShowWindow's result tells whether the window was visible before, not whether the call
    // worked, so it is dropped.
    ShowWindow(toHwnd(window), showState);
  }

  bool isMinimised(WindowHandle window) const override { return IsIconic(toHwnd(window)) != 0; }
};

}  // namespace

bool hasDesktopWindows() { return true; }

std::unique_ptr<Desktop> systemDesktop() { return std::make_unique<WindowsDesktop>(); }

}  // namespace platform
