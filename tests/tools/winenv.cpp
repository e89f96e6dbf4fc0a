// Test tool for the Windows build under Wine: runs a program with environment variables
// that Wine would otherwise set from its prefix (APPDATA and the like).
//   ONDIX_WINENV_SET="NAME=VALUE<newline>NAME=VALUE..." winenv.exe PROGRAM [ARGS...]
// The rest of winenv's own command line after its first word is the program's command
// line, unchanged; the exit status is the program's.
#include <windows.h>

#include <string>

int wmain() {
  wchar_t* vars = _wgetenv(L"ONDIX_WINENV_SET");
  std::wstring assignments = vars ? vars : L"";
  SetEnvironmentVariableW(L"ONDIX_WINENV_SET", nullptr);
  size_t start = 0;
  while (start < assignments.size()) {
    size_t end = assignments.find(L'\n', start);
    if (end == std::wstring::npos) end = assignments.size();
    std::wstring one = assignments.substr(start, end - start);
    size_t eq = one.find(L'=');
    if (eq != std::wstring::npos && eq > 0)
      SetEnvironmentVariableW(one.substr(0, eq).c_str(), one.substr(eq + 1).c_str());
    start = end + 1;
  }

  // Skip our own program word by the command-line rules for the first word.
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  std::wstring child = line;
  if (child.empty()) return 2;

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, child.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return 3;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(status);
}
