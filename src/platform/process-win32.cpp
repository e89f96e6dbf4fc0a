// The process table from a Toolhelp snapshot; command lines read from each process.
#include <windows.h>
// After windows.h, which they build on:
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cwctype>

#include "failures/failures.h"
#include "platform/process.h"
#include "platform/syserror.h"
#include "platform/utf16.h"
#include "platform/wincmdline.h"

namespace platform {

namespace {

// Owns one kernel handle for the length of a scope, so that the early returns and throws below
// cannot leak it.
class Handle {
 public:
  // CreateToolhelp32Snapshot fails with INVALID_HANDLE_VALUE, OpenProcess with null; both are
  // stored as null, so that one bool test covers either.
  explicit Handle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() {
    if (h_) CloseHandle(h_);
  }
  // A copy would close the same handle twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_;
};

// Compares one UTF-16 unit at a time, so texts of different length never match.
bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

bool endsWithExe(std::wstring_view name) {
  // The length test comes first because size() - 4 would wrap around for a shorter name.
  return name.size() >= 4 && equalsIgnoringCase(name.substr(name.size() - 4), L".exe");
}

// ProcessCommandLineInformation: the command line as a UNICODE_STRING followed by its text
// (Windows 8.1 and later).
constexpr PROCESSINFOCLASS kProcessCommandLineInformation = static_cast<PROCESSINFOCLASS>(60);

// Asks for the size with an empty buffer, then fetches the text. The size may be outdated by the
// second call, hence up to three attempts, each with the size last reported.
std::optional<std::wstring> commandLineByQuery(HANDLE process) {
  ULONG size = 0;
  NTSTATUS status =
      NtQueryInformationProcess(process, kProcessCommandLineInformation, nullptr, 0, &size);
  // With no size reported, a guess starts the loop; the call corrects it through `size` if it is
  // too small.
  if (size == 0) size = 4096;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<unsigned char> buffer(size);
    status = NtQueryInformationProcess(process, kProcessCommandLineInformation, buffer.data(), size,
                                       &size);
    if (NT_SUCCESS(status)) {
      auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
      // Length counts bytes, not characters: 14 bytes are 7 characters. The text lies inside
      // `buffer`, so it is copied out before the buffer goes.
      return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
    }
    // Another try helps only when the system asked for more room than it was given.
    if (size <= buffer.size()) break;
  }
  return std::nullopt;
}

// The older way: the command line in the process parameters that its PEB points to.
std::optional<std::wstring> commandLineFromPeb(HANDLE process) {
  // The pointers found here are addresses in the other process, so each step (PEB, parameters,
  // text) is copied over with ReadProcessMemory before the next pointer can be followed.
  PROCESS_BASIC_INFORMATION basic = {};
  if (!NT_SUCCESS(NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic,
                                            nullptr)) ||
      !basic.PebBaseAddress)
    return std::nullopt;
  PEB peb = {};
  RTL_USER_PROCESS_PARAMETERS params = {};
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, &read) ||
      !peb.ProcessParameters ||
      !ReadProcessMemory(process, peb.ProcessParameters, &params, sizeof params, &read))
    return std::nullopt;
  // Length is in bytes, and it sizes both this text and the read that fills it.
  std::wstring text(params.CommandLine.Length / sizeof(wchar_t), L'\0');
  if (!text.empty() && !ReadProcessMemory(process, params.CommandLine.Buffer, text.data(),
                                          params.CommandLine.Length, &read))
    return std::nullopt;
  return text;
}

// The command line of a running process; nullopt when it has ended or cannot be read.
std::optional<std::wstring> commandLineOf(DWORD pid) {
  HANDLE h = OpenProcess(
      PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  // Without the right to read its memory, the query alone may still give the command line.
  if (!h) h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  Handle process(h);
  if (!process) return std::nullopt;
  DWORD exitCode = 0;
  // A process that has ended can still be opened while someone holds a handle to it; its exit code
  // tells it from a running one.
  if (!GetExitCodeProcess(process.get(), &exitCode) || exitCode != STILL_ACTIVE)
    return std::nullopt;
  if (auto text = commandLineByQuery(process.get())) return text;
  return commandLineFromPeb(process.get());
}

ProcessInfo makeInfo(DWORD pid, std::wstring_view image, const std::wstring& commandLine) {
  ProcessInfo info;
  info.pid = static_cast<int>(pid);
  info.imageName = fromWide(image);
  info.commandLine = fromWide(commandLine);
  info.args = splitWindowsCommandLine(info.commandLine);
  return info;
}

// Calls `visit` with each entry of a fresh snapshot of the process table.
template <typename Visit>
void forEachProcess(Visit visit) {
  // The walk goes on while `visit` returns true and stops at the first false.
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot)
    throw failures::IOError("Cannot read the process table: " + systemErrorText(GetLastError()));
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless dwSize holds the structure's size beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot.get(), &entry); ok;
       ok = Process32NextW(snapshot.get(), &entry)) {
    if (!visit(entry)) break;
  }
}

}  // namespace

std::vector<ProcessInfo> findProcesses(const std::string& imageName, const std::string& needle) {
  std::wstring wanted = toWide(imageName);
  // Snapshot entries carry the extension, so "sox" is looked up as "sox.exe".
  if (!endsWithExe(wanted)) wanted += L".exe";
  std::vector<ProcessInfo> found;
  forEachProcess([&](const PROCESSENTRY32W& entry) {
    // The name is compared first because it is already in the snapshot, while the command line
    // means opening the process.
    if (!equalsIgnoringCase(entry.szExeFile, wanted)) return true;
    auto commandLine = commandLineOf(entry.th32ProcessID);
    if (!commandLine) return true;  // ended since the snapshot, or not readable
    ProcessInfo info = makeInfo(entry.th32ProcessID, entry.szExeFile, *commandLine);
    // The needle is sought in the converted text, with letter case respected.
    if (info.commandLine.find(needle) != std::string::npos) found.push_back(std::move(info));
    return true;
  });
  return found;
}

std::optional<ProcessInfo> findProcessById(int pid) {
  if (pid <= 0) return std::nullopt;
  std::optional<ProcessInfo> found;
  forEachProcess([&](const PROCESSENTRY32W& entry) {
    if (entry.th32ProcessID != static_cast<DWORD>(pid)) return true;
    // When the command line cannot be had, `found` stays empty and the walk still ends, as the id
    // has been met.
    if (auto commandLine = commandLineOf(entry.th32ProcessID))
      found = makeInfo(entry.th32ProcessID, entry.szExeFile, *commandLine);
    return false;
  });
  return found;
}

// Windows has no request to end that a program may act on: the process is ended at once.
bool isProcessHalted(int) { return false; }

int currentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool requestProcessEnd(int pid) {
  if (pid <= 0) return false;
  Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                             FALSE, static_cast<DWORD>(pid)));
  if (!process) {
    // The error code is taken at once, before another system call can replace it.
    DWORD error = GetLastError();
    if (error == ERROR_INVALID_PARAMETER) return false;  // no such process
    throw failures::IOError("Cannot end process " + std::to_string(pid) + ": " +
                            systemErrorText(error));
  }
  DWORD exitCode = 0;
  // The id may still open a process that has already ended; that counts as no such process.
  if (GetExitCodeProcess(process.get(), &exitCode) && exitCode != STILL_ACTIVE) return false;
  if (!TerminateProcess(process.get(), 1)) {
    DWORD error = GetLastError();
    // The process may end by itself between the check above and TerminateProcess, which then
    // fails. A wait of zero milliseconds shows whether it has ended, and that is a success.
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return true;
    throw failures::IOError("Cannot end process " + std::to_string(pid) + ": " +
                            systemErrorText(error));
  }
  return true;
}

namespace {

DWORD millisecondsUntil(Deadline deadline) {
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Rounding up keeps a remainder of 0.4 ms from becoming a wait of 0. A deadline already passed
  // gives 0, and the cap of 86,400,000 ms fits a DWORD and stays below INFINITE.
  return static_cast<DWORD>(std::clamp<long long>(left.count(), 0, 24LL * 3600 * 1000));
}

}  // namespace

ProcessFate awaitProcessGone(int pid, Deadline deadline) {
  if (pid <= 0) return ProcessFate::Gone;
  Handle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!process) return ProcessFate::Gone;
  // A process handle becomes signalled when its process ends, so the wait returns at that moment
  // or at the timeout.
  return WaitForSingleObject(process.get(), millisecondsUntil(deadline)) == WAIT_TIMEOUT
             ? ProcessFate::Running
             : ProcessFate::Gone;
}

// Termination is immediate; the wait covers the system's cleanup only.
void awaitProcessEnd(int pid, Deadline deadline) {
  if (pid <= 0) return;
  // One handle serves both waits and the forced end. While it is open the id cannot pass to a new
  // process, so the one terminated is the one waited for.
  Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!process) return;  // gone
  if (WaitForSingleObject(process.get(), millisecondsUntil(deadline)) != WAIT_TIMEOUT) return;
  // The result is not needed: if the process has just ended by itself the call fails, and the wait
  // below returns at once.
  TerminateProcess(process.get(), 1);
  auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kForcedEndLimit);
  if (WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) != WAIT_TIMEOUT) return;
  throw failures::IOError("Process " + std::to_string(pid) + " is still there " +
                          std::to_string(kForcedEndLimit.count()) + " s after it was ended");
}

}  // namespace platform
