// The console taken over on Windows: input without line mode, echo or Ctrl+C processing,
// the view written cell row by cell row at its place, the cursor hidden; at the end the
// modes and cursor come back and the screen is cleared.
#include <windows.h>

#include <algorithm>

#include "failures/failures.h"
#include "platform/console.h"
#include "platform/fullscreen.h"
#include "platform/stoprequest.h"
#include "platform/utf16.h"

namespace platform {

namespace {

// Runs a full-screen view on the Windows console. The constructor saves the input mode and cursor
// before changing them, and the destructor puts them back from State. In between, nextKey turns
// console input records into key presses while watching for stop requests, and draw overwrites the
// visible window row by row. Sizes and positions are read afresh from the screen buffer, so a
// resized window is picked up by the next call.
HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool isConsole(HANDLE h) {
  DWORD mode;
  // GetConsoleMode fails for a handle redirected to a file or pipe, which is what tells those from
  // a console.
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

CONSOLE_SCREEN_BUFFER_INFO bufferInfo() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output(), &info);
  return info;
}

void clear() {
  CONSOLE_SCREEN_BUFFER_INFO info = bufferInfo();
  // Covers the whole buffer, not just the visible window, so scrolled-back text is erased too.
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  FillConsoleOutputCharacterW(output(), L' ', cells, {0, 0}, &written);
  FillConsoleOutputAttribute(output(), info.wAttributes, cells, {0, 0}, &written);
  SetConsoleCursorPosition(output(), {0, 0});
}

}  // namespace

bool canTakeOverConsole() { return isConsole(input()) && isConsole(output()); }

struct FullScreen::State {
  DWORD inputMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
};

FullScreen::FullScreen() : state_(std::make_unique<State>()) {
  // Throws before anything is changed, since the destructor does not run for an object whose
  // constructor threw.
  if (!GetConsoleMode(input(), &state_->inputMode))
    throw failures::IOError("The console cannot be taken over");
  // This replaces the whole mode: line input, echo and processed input go off, so Ctrl+C arrives
  // as character 3, and size changes are queued as input records.
  SetConsoleMode(input(), ENABLE_WINDOW_INPUT);
  GetConsoleCursorInfo(output(), &state_->cursor);
  CONSOLE_CURSOR_INFO hidden = state_->cursor;
  hidden.bVisible = FALSE;
  SetConsoleCursorInfo(output(), &hidden);
  clear();
}

FullScreen::~FullScreen() {
  clear();
  SetConsoleCursorInfo(output(), &state_->cursor);
  SetConsoleMode(input(), state_->inputMode);
}

KeyPress FullScreen::nextKey(std::chrono::milliseconds most) {
  auto deadline = std::chrono::steady_clock::now() + most;
  for (;;) {
    // Checked on every pass, before the time limit, so a pending stop request is noticed even when
    // `most` is zero.
    if (endRequested()) return {};
    if (interruptPending()) return {KeyKind::Interrupt};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    // A short slice, so that a request to end is seen soon.
    DWORD slice = static_cast<DWORD>(std::min<long long>(left.count(), 100));
    // With 250 ms left and no input, the waits are about 100, 100 and 50 ms, each followed by the
    // checks at the top of the loop.
    if (WaitForSingleObject(input(), slice) != WAIT_OBJECT_0) continue;
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input(), &record, 1, &read) || read == 0) continue;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) return {KeyKind::Resize};
    // Key releases, mouse and focus records are dropped without extending the deadline.
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    switch (key.wVirtualKeyCode) {
      case VK_UP: return {KeyKind::Up};
      case VK_DOWN: return {KeyKind::Down};
      case VK_ESCAPE: return {KeyKind::Escape};
      default: break;
    }
    wchar_t ch = key.uChar.UnicodeChar;
    if (ch == 3) return {KeyKind::Interrupt};
    // Keys that carry no character, such as Shift alone, give zero here and the wait goes on.
    if (ch) return {KeyKind::Text, static_cast<char32_t>(ch)};
  }
}

int FullScreen::rows() const {
  CONSOLE_SCREEN_BUFFER_INFO info = bufferInfo();
  // The window's edges are inclusive: Top 10 and Bottom 34 make 25 rows.
  int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  return height > 0 ? height : 25;
}

int FullScreen::columns() const {
  CONSOLE_SCREEN_BUFFER_INFO info = bufferInfo();
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? width : 80;
}

void FullScreen::draw(const std::vector<std::string>& lines) {
  CONSOLE_SCREEN_BUFFER_INFO info = bufferInfo();
  const int width = columns();
  const int height = rows();
  for (int row = 0; row < height; ++row) {
    std::wstring text = row < static_cast<int>(lines.size()) ? toWide(lines[row]) : L"";
    // Padding with spaces wipes what the previous frame left in the row, and rows past the last
    // line become all blanks; longer text is cut to the width.
    if (static_cast<int>(text.size()) < width) text.append(width - text.size(), L' ');
    text.resize(width);
    // Coordinates count from the buffer's origin, so the window's offset is added; with Top 10,
    // row 0 lands on buffer row 10.
    COORD at{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + row)};
    DWORD written = 0;
    WriteConsoleOutputCharacterW(output(), text.data(), static_cast<DWORD>(text.size()), at,
                                 &written);
  }
}

}  // namespace platform
