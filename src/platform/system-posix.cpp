// The process's surroundings on Linux and other POSIX systems.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/system.h"

namespace platform {
namespace {

// With the error_code overload a path that cannot be examined counts as no folder instead of
// throwing.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// An empty HOME counts as unset; then the password database's entry for the real user id decides,
// and an empty text means neither gave a folder.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

// Relies on Linux's /proc; where that link cannot be read the result is empty.
std::string executablePath() { return readLink("/proc/self/exe").value_or(std::string()); }

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

std::optional<std::string> getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void setEnv(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void unsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

// The C library reads every TZ form, a zone file's name included.
void useReadableTimeZone() {}

std::optional<std::string> perUserBaseFolder() {
  // APPDATA first, as on Windows, so that the same set-up works on both systems.
  if (auto appData = getEnv("APPDATA"); appData && isFolder(*appData)) return appData;
  // A relative XDG_CONFIG_HOME is passed over, since its meaning would change with the current
  // folder.
  if (auto xdg = getEnv("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') return xdg;
  std::string home = homeFolder();
  if (home.empty()) return std::nullopt;
  // A home of "/" gives "/.config", not "//.config".
  return home + (home.back() == '/' ? ".config" : "/.config");
}

std::optional<std::string> readLink(const std::string& path) {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    // readlink cuts a long target without saying so and adds no terminator, so a full buffer may
    // hold only part. A target of exactly 256 bytes is therefore read again with 512.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

char pathSeparator() { return '/'; }

std::filesystem::path toPath(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string fromPath(const std::filesystem::path& p) { return p.string(); }

}  // namespace platform
