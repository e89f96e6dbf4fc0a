// Programs started for the user (an editor) with CreateProcessW from one command line
// quoted for the C runtime's splitting; no shell. The child gets our standard output and
// error (and, in the foreground, our standard input; beside Ondix it reads NUL) through
// inheritable copies made for the start alone. A program beside Ondix starts in a new
// process group, so that Ctrl+C at the console is not sent to it.
#include <windows.h>

#include <mutex>

#include "failures/failures.h"
#include "platform/process.h"
#include "platform/syserror.h"
#include "platform/utf16.h"
#include "platform/wincmdline.h"

namespace platform {

namespace {

// Exception codes (NTSTATUS errors) end a crashed program.
ProgramEnd describeExit(DWORD code) {
  ProgramEnd end;
  end.status = static_cast<int>(code);
  if (code >= 0xC0000000u) {
    char text[32];
    std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
    end.abnormal = text;
  }
  return end;
}

class WindowsProgram : public StartedProgram {
 public:
  WindowsProgram(HANDLE process, DWORD pid) : process_(process), pid_(pid) {}
  ~WindowsProgram() override { CloseHandle(process_); }
  WindowsProgram(const WindowsProgram&) = delete;
  WindowsProgram& operator=(const WindowsProgram&) = delete;

  int pid() const override { return static_cast<int>(pid_); }

  bool running() override { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

  ProgramEnd wait() override {
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code))
      return ProgramEnd{-1, "cannot be waited for: " + systemErrorText(GetLastError())};
    return describeExit(code);
  }

  void terminate(int graceMilliseconds) override {
    if (!running()) return;
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, static_cast<DWORD>(std::max(graceMilliseconds, 0)));
  }

 private:
  HANDLE process_;
  DWORD pid_;
};

// An inheritable copy of one of our standard handles, or null when there is none.
HANDLE inheritableCopy(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// Starts are serialised so that no child inherits the handles made for another one.
std::mutex startMutex;

}  // namespace

std::unique_ptr<StartedProgram> startUserProgram(const std::string& program,
                                                 const std::vector<std::string>& args,
                                                 ConsoleUse console) {
  if (program.empty()) throw failures::IOError("Cannot start a program without a name");
  std::wstring commandLine = toWide(joinWindowsCommandLine(program, args));

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (console == ConsoleUse::Beside) flags |= CREATE_NEW_PROCESS_GROUP;

  PROCESS_INFORMATION created = {};
  BOOL ok;
  DWORD error = 0;
  {
    std::lock_guard lock(startMutex);
    HANDLE input = nullptr;
    if (console == ConsoleUse::Beside) {
      SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
      input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
      if (input == INVALID_HANDLE_VALUE) input = nullptr;
    } else {
      input = inheritableCopy(STD_INPUT_HANDLE);
    }
    HANDLE output = inheritableCopy(STD_OUTPUT_HANDLE);
    HANDLE errors = inheritableCopy(STD_ERROR_HANDLE);
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        nullptr, &startup, &created);
    if (!ok) error = GetLastError();
    for (HANDLE h : {input, output, errors})
      if (h) CloseHandle(h);
  }
  if (!ok) throw failures::IOError("Cannot start " + program + ": " + systemErrorText(error));
  CloseHandle(created.hThread);
  return std::make_unique<WindowsProgram>(created.hProcess, created.dwProcessId);
}

}  // namespace platform
