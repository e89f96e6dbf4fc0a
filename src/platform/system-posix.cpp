// Placeholder, replaced by the real one.
#include <cstdlib>

#include "platform/system.h"

namespace platform {
std::string executablePath() { return {}; }
std::optional<std::string> getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}
void setEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }
std::optional<std::string> perUserBaseFolder() { return std::nullopt; }
std::optional<std::string> readLink(const std::string&) { return std::nullopt; }
char pathSeparator() { return '/'; }
std::filesystem::path toPath(const std::string& utf8) { return std::filesystem::path(utf8); }
std::string fromPath(const std::filesystem::path& p) { return p.string(); }
}  // namespace platform
