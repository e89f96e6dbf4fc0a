// The Windows console: UTF-8 in and out, Ctrl+C through a console control handler that
// only sets a flag, console width, title and "cls".
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>

#include "platform/console.h"
#include "platform/utf16.h"

namespace platform {
namespace {

std::atomic<bool> interruptFlag{false};
std::atomic<bool> lineReadActive{false};
HANDLE interruptEvent = nullptr;

// Ends a console read that Ctrl+C did not end by itself (as in some console hosts): an
// Enter key in the input buffer completes the line, which the reader then drops.
void pressEnter() {
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
  }
  DWORD written = 0;
  WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), keys, 2, &written);
}

BOOL WINAPI onControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  interruptFlag = true;
  if (lineReadActive) pressEnter();
  if (interruptEvent) SetEvent(interruptEvent);
  return TRUE;  // handled: the process goes on
}

bool isConsoleHandle(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// Writes UTF-8 text to a console as UTF-16 (WriteConsoleW), whatever the console's code
// page; bytes of a character split across two writes wait for the rest.
class ConsoleWriteBuf : public std::streambuf {
 public:
  explicit ConsoleWriteBuf(HANDLE h) : handle_(h) {}

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    writeComplete();
    return n;
  }

 private:
  // Length of `text` without an unfinished UTF-8 sequence at its end.
  static size_t completeLength(const std::string& text) {
    size_t i = text.size(), back = 0;
    while (i > 0 && back < 4) {
      unsigned char b = static_cast<unsigned char>(text[i - 1]);
      ++back;
      if ((b & 0xC0) != 0x80) {  // a lead byte or ASCII: does its sequence fit?
        size_t need = b < 0x80             ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 1;
        return need > back ? i - 1 : text.size();
      }
      --i;
    }
    return text.size();
  }
  void writeComplete() {
    size_t n = completeLength(pending_);
    if (n == 0) return;
    std::wstring w = toWide(std::string_view(pending_).substr(0, n));
    pending_.erase(0, n);
    const wchar_t* p = w.data();
    size_t left = w.size();
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(handle_, p, static_cast<DWORD>(left), &written, nullptr) || !written)
        break;
      p += written;
      left -= written;
    }
  }

  HANDLE handle_;
  std::string pending_;
};

// Console output streams go through ConsoleWriteBuf; pipes and files get the bytes as they are.
void useConsoleWriter(std::ostream& stream, FILE* cfile, DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (!isConsoleHandle(h)) return;
  std::fflush(cfile);
  static ConsoleWriteBuf* bufs[2] = {nullptr, nullptr};
  ConsoleWriteBuf*& buf = bufs[which == STD_OUTPUT_HANDLE ? 0 : 1];
  if (!buf) buf = new ConsoleWriteBuf(h);  // never destroyed: used until the process ends
  stream.rdbuf(buf);
}

// Reads one line from the console in its own line-editing mode, which keeps a history.
ConsoleLine readFromConsole() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  ConsoleLine result;
  std::wstring line;
  bool ended = false;  // end of the read without a line end
  if (interruptEvent) ResetEvent(interruptEvent);
  lineReadActive = true;
  for (;;) {
    wchar_t buf[256];
    DWORD got = 0;
    if (!ReadConsoleW(in, buf, 256, &got, nullptr) || got == 0) {
      // Ctrl+C ends the read with nothing; the control handler runs on its own thread,
      // so give it a moment to mark the interrupt before taking this for end of input.
      if (interruptEvent && !interruptFlag) WaitForSingleObject(interruptEvent, 100);
      ended = true;
      break;
    }
    line.append(buf, got);
    if (line.back() == L'\n' || interruptFlag) break;
  }
  lineReadActive = false;
  if (interruptFlag) {
    if (interruptEvent) WaitForSingleObject(interruptEvent, 100);  // the handler is done
    FlushConsoleInputBuffer(in);  // drops the Enter the handler may have pressed
    interruptFlag = false;
    if (line.empty() || line.back() != L'\n') std::cout << std::endl;  // the echo ended none
    result.status = LineStatus::Interrupted;
    return result;
  }
  if (ended && line.empty()) {
    result.status = LineStatus::EndOfInput;
    return result;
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
  useConsoleWriter(std::cout, stdout, STD_OUTPUT_HANDLE);
  useConsoleWriter(std::cerr, stderr, STD_ERROR_HANDLE);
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
