// The process's surroundings on Windows: wide-character API calls behind UTF-8 texts.
#include <windows.h>
// After windows.h:
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <vector>

#include "platform/system.h"
#include "platform/utf16.h"

namespace platform {
namespace {

bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(toPath(path), ec);
}

}  // namespace

std::string executablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return fromWide(std::wstring(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(fromWide(wide[i]));
    LocalFree(wide);
    return args;
  }
  return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

// The system's environment block is the reference (child processes inherit it); the C
// runtime's copy is kept in step for code that reads it, such as the time-zone set-up.
std::optional<std::string> getEnv(const std::string& name) {
  std::wstring wname = toWide(name);
  SetLastError(ERROR_SUCCESS);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::vector<wchar_t> buf(n);
  DWORD got = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
  if (got >= n) return std::nullopt;  // changed in between: treat as gone
  return fromWide(std::wstring(buf.data(), got));
}

void setEnv(const std::string& name, const std::string& value) {
  std::wstring wname = toWide(name), wvalue = toWide(value);
  SetEnvironmentVariableW(wname.c_str(), wvalue.c_str());
  _wputenv_s(wname.c_str(), wvalue.c_str());
}

void unsetEnv(const std::string& name) {
  std::wstring wname = toWide(name);
  SetEnvironmentVariableW(wname.c_str(), nullptr);
  _wputenv_s(wname.c_str(), L"");
}

// The Windows C runtime reads TZ only as "XXX[+|-]h[:mm[:ss]][YYY]": a zone file's name
// ("Europe/Berlin") would give local times in a wrong zone. Without TZ it asks the system.
void useReadableTimeZone() {
  auto tz = getEnv("TZ");
  if (tz && tz->find('/') != std::string::npos) unsetEnv("TZ");
}

std::optional<std::string> perUserBaseFolder() {
  if (auto appData = getEnv("APPDATA"); appData && isFolder(*appData)) return appData;
  wchar_t buf[MAX_PATH];
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf))) {
    std::string folder = fromWide(buf);
    if (isFolder(folder)) return folder;
  }
  return std::nullopt;
}

std::optional<std::string> readLink(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = toPath(path);
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) return std::nullopt;
  std::filesystem::path target = std::filesystem::read_symlink(p, ec);
  if (ec) return std::nullopt;
  return fromPath(target);
}

char pathSeparator() { return '\\'; }

std::filesystem::path toPath(const std::string& utf8) {
  return std::filesystem::path(toWide(utf8));
}

std::string fromPath(const std::filesystem::path& p) { return fromWide(p.wstring()); }

}  // namespace platform
