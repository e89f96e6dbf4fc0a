// The Windows console: UTF-8 in and out, Ctrl+C through a console control handler that
// only sets a flag, console width, title and "cls".
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/console.h"
#include "platform/utf16.h"

namespace platform {
namespace {

std::atomic<bool> interruptFlag{false};
HANDLE interruptEvent = nullptr;

BOOL WINAPI onControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  interruptFlag = true;
  if (interruptEvent) SetEvent(interruptEvent);
  return TRUE;  // handled: the process goes on
}

bool isConsoleHandle(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// Reads one line from the console in its own line-editing mode, which keeps a history.
ConsoleLine readFromConsole() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  ConsoleLine result;
  std::wstring line;
  for (;;) {
    wchar_t buf[256];
    DWORD got = 0;
    if (interruptEvent) ResetEvent(interruptEvent);
    BOOL ok = ReadConsoleW(in, buf, 256, &got, nullptr);
    if (!ok || got == 0) {
      // Ctrl+C ends the read with nothing; the control handler runs on its own thread,
      // so give it a moment to mark the interrupt before taking this for end of input.
      if (interruptEvent) WaitForSingleObject(interruptEvent, 100);
      if (interruptFlag.exchange(false)) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
        result.status = LineStatus::Interrupted;
      } else if (line.empty()) {
        result.status = LineStatus::EndOfInput;
      } else {
        break;
      }
      return result;
    }
    line.append(buf, got);
    if (!line.empty() && line.back() == L'\n') break;
  }
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  if (!line.empty() && line.front() == 0x1A) {  // Ctrl+Z then Enter: end of input
    result.status = LineStatus::EndOfInput;
    return result;
  }
  result.text = fromWide(line);
  return result;
}

ConsoleLine readFromStream() {
  ConsoleLine result;
  if (!std::getline(std::cin, result.text)) {
    std::cin.clear();
    result.text.clear();
    result.status =
        interruptFlag.exchange(false) ? LineStatus::Interrupted : LineStatus::EndOfInput;
    return result;
  }
  if (!result.text.empty() && result.text.back() == '\r') result.text.pop_back();
  return result;
}

}  // namespace

void initConsole() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  if (!interruptEvent) interruptEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
}

ConsoleLine readConsoleLine(const std::string& prompt) {
  interruptFlag = false;  // a Ctrl+C from before the reading began belonged to something else
  std::cout << prompt << std::flush;
  return stdinIsConsole() ? readFromConsole() : readFromStream();
}

void setCompletionWords(const std::vector<std::string>&) {}

int consoleWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool setConsoleTitle(const std::string& title) {
  return SetConsoleTitleW(toWide(title).c_str()) != 0;
}

int clearScreen() {
  std::cout.flush();
  std::fflush(stdout);
  return _wsystem(L"cls");
}

bool interruptPending() { return interruptFlag; }

void clearInterrupt() { interruptFlag = false; }

bool stdinIsConsole() { return isConsoleHandle(GetStdHandle(STD_INPUT_HANDLE)); }

}  // namespace platform
