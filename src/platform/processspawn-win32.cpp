// Starting programs with CreateProcessW, their output and error merged into one pipe.
//
// The pipe's write end is the only handle made inheritable for the start, and starts are
// serialised, so no child receives another child's pipe (a child holding a copy would
// keep the pipe open after the other one ends). Every child reads its standard input from
// NUL, so it never waits on Ondix's console, and a hidden child gets a console of its own
// without a window (CREATE_NO_WINDOW), so Ctrl+C at Ondix's console does not reach it.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "failures/failures.h"
#include "platform/linereader.h"
#include "platform/process.h"
#include "platform/syserror.h"
#include "platform/utf16.h"
#include "platform/wincmdline.h"

namespace platform {

namespace {

bool sameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Our environment with the request's variables set or replaced (names ignore letter
// case), as a block of NUL-ended entries ended by one more NUL.
std::wstring environmentBlock(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::pair<std::wstring, std::wstring>> wide;
  for (const auto& [name, value] : changes) wide.emplace_back(toWide(name), toWide(value));
  std::vector<bool> used(wide.size(), false);
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* e = strings; e && *e; e += wcslen(e) + 1) {
    std::wstring_view entry(e);
    // Entries such as "=C:=C:\x" keep the drive's folder; their name starts after the first '='.
    size_t eq = entry.find(L'=', 1);
    std::wstring_view name = entry.substr(0, eq);
    bool replaced = false;
    for (size_t i = 0; i < wide.size(); ++i) {
      if (sameNameIgnoringCase(wide[i].first, name)) {
        if (!used[i]) block += wide[i].first + L"=" + wide[i].second + L'\0';
        used[i] = replaced = true;
      }
    }
    if (!replaced) {
      block += entry;
      block += L'\0';
    }
  }
  if (strings) FreeEnvironmentStringsW(strings);
  for (size_t i = 0; i < wide.size(); ++i)
    if (!used[i]) block += wide[i].first + L"=" + wide[i].second + L'\0';
  block += L'\0';
  return block;
}

std::mutex spawnMutex;

struct Spawned {
  HANDLE process;
  DWORD pid;
  HANDLE readEnd;
};

Spawned spawnPiped(const SpawnRequest& request) {
  std::string text = request.commandLine;
  if (text.empty()) text = joinWindowsCommandLine(request.program, {});
  std::wstring commandLine = toWide(text);
  std::wstring program = toWide(request.program);
  std::wstring environment = environmentBlock(request.environment);

  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0))
    throw failures::IOError("Cannot create a pipe: " + systemErrorText(GetLastError()));

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_FORCEOFFFEEDBACK | STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = request.window == ShowWindow::Hidden ? SW_HIDE : SW_SHOWNORMAL;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (request.window == ShowWindow::Hidden) flags |= CREATE_NO_WINDOW;

  PROCESS_INFORMATION created = {};
  BOOL ok;
  DWORD error = 0;
  {
    std::lock_guard lock(spawnMutex);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nullInput = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
    startup.hStdInput = nullInput == INVALID_HANDLE_VALUE ? nullptr : nullInput;
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    ok = CreateProcessW(program.empty() ? nullptr : program.c_str(), commandLine.data(), nullptr,
                        nullptr, TRUE, flags, environment.data(), nullptr, &startup, &created);
    if (!ok) error = GetLastError();
    CloseHandle(writeEnd);
    if (nullInput != INVALID_HANDLE_VALUE) CloseHandle(nullInput);
  }
  if (!ok) {
    CloseHandle(readEnd);
    throw failures::IOError("Cannot start " + (request.program.empty() ? text : request.program) +
                            ": " + systemErrorText(error));
  }
  CloseHandle(created.hThread);
  return {created.hProcess, created.dwProcessId, readEnd};
}

int waitForExit(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  return GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
}

class WindowsChild : public ChildProcess {
 public:
  WindowsChild(const Spawned& s) : process_(s.process), pid_(s.pid), readEnd_(s.readEnd) {}
  ~WindowsChild() override {
    if (readEnd_) CloseHandle(readEnd_);
    CloseHandle(process_);
  }
  WindowsChild(const WindowsChild&) = delete;
  WindowsChild& operator=(const WindowsChild&) = delete;

  int pid() const override { return static_cast<int>(pid_); }

  std::optional<std::string> readLine() override {
    return lines_.next([this](char* buffer, size_t size) -> size_t {
      if (!readEnd_) return 0;
      DWORD n = 0;
      if (ReadFile(readEnd_, buffer, static_cast<DWORD>(size), &n, nullptr) && n > 0) return n;
      // ERROR_BROKEN_PIPE: every writer has closed its end.
      CloseHandle(readEnd_);
      readEnd_ = nullptr;
      return 0;
    });
  }

  int wait() override { return waitForExit(process_); }

 private:
  HANDLE process_;
  DWORD pid_;
  HANDLE readEnd_;
  LineReader lines_;
};

bool isFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> splitList(std::wstring_view list) {
  std::vector<std::wstring> parts;
  while (!list.empty()) {
    size_t semi = list.find(L';');
    std::wstring_view part = list.substr(0, semi);
    if (part.size() >= 2 && part.front() == L'"' && part.back() == L'"')
      part = part.substr(1, part.size() - 2);
    if (!part.empty()) parts.emplace_back(part);
    if (semi == std::wstring_view::npos) break;
    list.remove_prefix(semi + 1);
  }
  return parts;
}

std::wstring variable(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n);
  return value;
}

}  // namespace

std::unique_ptr<ChildProcess> spawnWithOutputPipe(const SpawnRequest& request) {
  return std::make_unique<WindowsChild>(spawnPiped(request));
}

std::string runAndCapture(const SpawnRequest& request) {
  Spawned s = spawnPiped(request);
  std::string output;
  char chunk[4096];
  DWORD n = 0;
  while (ReadFile(s.readEnd, chunk, sizeof chunk, &n, nullptr) && n > 0) output.append(chunk, n);
  CloseHandle(s.readEnd);
  waitForExit(s.process);
  CloseHandle(s.process);
  return output;
}

// No handle of ours is inherited, and the program gets no console of ours: a console
// program gets none at all, so Ctrl+C at Ondix's console never reaches it.
int startProgram(const std::string& commandLine, StartWindow window) {
  std::wstring text = toWide(commandLine);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (window == StartWindow::MinimisedNoActivate) {
    startup.dwFlags = STARTF_FORCEOFFFEEDBACK | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
  }
  PROCESS_INFORMATION created = {};
  if (!CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                      &created))
    throw failures::IOError("Cannot start " + commandLine + ": " + systemErrorText(GetLastError()));
  CloseHandle(created.hThread);
  std::thread([process = created.hProcess] {
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
  }).detach();
  return static_cast<int>(created.dwProcessId);
}

bool waitForInputIdle(int pid, int timeoutMilliseconds) {
  HANDLE process =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return false;
  DWORD result = WaitForInputIdle(process, static_cast<DWORD>(std::max(timeoutMilliseconds, 0)));
  CloseHandle(process);
  return result == 0;
}

// An empty old value gives the folder alone, without a trailing separator.
std::string prependPath(const std::string& folder, const std::string& pathValue) {
  if (pathValue.empty()) return folder;
  return folder + ";" + pathValue;
}

// A name without an extension is tried with each extension of PATHEXT, as the command
// interpreter does; the working folder is not searched.
std::string findOnPath(const std::string& program) {
  if (program.empty()) return {};
  std::wstring name = toWide(program);
  std::vector<std::wstring> extensions = {L""};
  size_t base = name.find_last_of(L"\\/:");
  if (name.find(L'.', base == std::wstring::npos ? 0 : base + 1) == std::wstring::npos) {
    std::wstring pathext = variable(L"PATHEXT");
    extensions = splitList(pathext.empty() ? L".COM;.EXE;.BAT;.CMD" : pathext);
  }
  auto tryIn = [&](const std::wstring& folder) -> std::wstring {
    for (const auto& ext : extensions) {
      std::wstring candidate = folder;
      if (!candidate.empty() && candidate.back() != L'\\' && candidate.back() != L'/')
        candidate += L'\\';
      candidate += name + ext;
      if (isFile(candidate)) return candidate;
    }
    return {};
  };
  if (base != std::wstring::npos) {
    std::wstring found = tryIn(L"");
    return found.empty() ? std::string() : fromWide(found);
  }
  for (const auto& folder : splitList(variable(L"PATH"))) {
    std::wstring found = tryIn(folder);
    if (!found.empty()) return fromWide(found);
  }
  return {};
}

}  // namespace platform
