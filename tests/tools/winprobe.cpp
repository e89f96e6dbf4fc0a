// A small look at the desktop's windows for tests of the Windows build, and the few
// actions tests take on them. Output is UTF-8, one line per window, fields by tabs.
//   winprobe list
//       every top-level window in the desktop's order (topmost first):
//       hwnd pid owner class title visible iconic button in out
//       where button is "enabled", "disabled" or "-" (no control 1000), and in/out are
//       the enabled state and selected text of combo boxes 1001/1002 ("-" when missing),
//       written as "enabled:<text>" or "disabled:<text>"
//   winprobe items <hwnd> <control id>   the item texts of a combo box, one per line
//   winprobe click <hwnd>                posts BM_CLICK to control 1000 of the window
//   winprobe close <hwnd>                posts WM_CLOSE to the window
//   winprobe close-wait <hwnd>           sends WM_CLOSE and returns once the window has
//                                        handled it (status 1 when it does not within 30 s)
//   winprobe start [--min] <command line>
//       starts a process from the command line (one argument), minimised and not activated (show
//       state 7) with --min; prints its process id
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring windowText(HWND w) {
  int n = GetWindowTextLengthW(w);
  std::wstring text(n + 1, L'\0');
  text.resize(GetWindowTextW(w, text.data(), n + 1));
  return text;
}

std::wstring className(HWND w) {
  wchar_t name[256] = {};
  GetClassNameW(w, name, 256);
  return name;
}

std::wstring comboText(HWND combo, LRESULT index) {
  LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
  if (n == CB_ERR) return L"";
  std::wstring text(n + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  return text.c_str();
}

std::string comboState(HWND dlg, int id) {
  HWND combo = GetDlgItem(dlg, id);
  if (!combo) return "-";
  std::string state = IsWindowEnabled(combo) ? "enabled:" : "disabled:";
  return state + utf8(comboText(combo, SendMessageW(combo, CB_GETCURSEL, 0, 0)));
}

BOOL CALLBACK listOne(HWND w, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  HWND button = GetDlgItem(w, 1000);
  std::printf("%llu\t%lu\t%llu\t%s\t%s\t%d\t%d\t%s\t%s\t%s\n",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(w)), pid,
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(GetWindow(w, GW_OWNER))),
              utf8(className(w)).c_str(), utf8(windowText(w)).c_str(), IsWindowVisible(w) ? 1 : 0,
              IsIconic(w) ? 1 : 0,
              !button                   ? "-"
              : IsWindowEnabled(button) ? "enabled"
                                        : "disabled",
              comboState(w, 1001).c_str(), comboState(w, 1002).c_str());
  return TRUE;
}

HWND handleOf(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wcstoui64(text, nullptr, 10)));
}

// Starts a process from one command-line text, with the startup information of a
// minimised launch when asked; prints the process id.
int start(const std::wstring& commandLine, bool minimised) {
  std::wstring command = commandLine;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  if (minimised) {
    si.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK;
    si.wShowWindow = SW_SHOWMINNOACTIVE;
  }
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "winprobe: cannot start: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("%lu\n", pi.dwProcessId);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring what = argc > 1 ? argv[1] : L"";
  if (what == L"list" && argc == 2) {
    EnumWindows(listOne, 0);
  } else if (what == L"items" && argc == 4) {
    HWND combo = GetDlgItem(handleOf(argv[2]), _wtoi(argv[3]));
    LRESULT n = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n; ++i) std::printf("%s\n", utf8(comboText(combo, i)).c_str());
  } else if (what == L"click" && argc == 3) {
    PostMessageW(GetDlgItem(handleOf(argv[2]), 1000), BM_CLICK, 0, 0);
  } else if (what == L"close" && argc == 3) {
    PostMessageW(handleOf(argv[2]), WM_CLOSE, 0, 0);
  } else if (what == L"close-wait" && argc == 3) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(handleOf(argv[2]), WM_CLOSE, 0, 0, SMTO_NORMAL, 30000, &answer))
      return 1;
  } else if (what == L"start" && argc == 3) {
    return start(argv[2], false);
  } else if (what == L"start" && argc == 4 && std::wstring(argv[2]) == L"--min") {
    return start(argv[3], true);
  } else {
    std::fprintf(
        stderr,
        "usage: winprobe list | items HWND ID | click HWND | close HWND | close-wait HWND | "
        "start [--min] COMMANDLINE\n");
    return 2;
  }
  std::fflush(stdout);
  return 0;
}
