#pragma once
// The process's surroundings: its own path, environment, per-user folder, files.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The running executable's full path as the system reports it; empty when unknown.
std::string executablePath();
// The program's command-line arguments in UTF-8, the program word first. On Windows they
// are read from the wide command line (main's argv holds the ANSI code page's texts).
std::vector<std::string> programArguments(int argc, char** argv);
// Environment variables by UTF-8 name; an empty value is a value, not a missing variable.
std::optional<std::string> getEnv(const std::string& name);
void setEnv(const std::string& name, const std::string& value);
void unsetEnv(const std::string& name);
// Makes local times follow the system's own time zone where the C runtime would misread
// the TZ variable: on Windows a TZ naming a zone file ("Europe/Berlin", as a Unix
// environment or Wine passes it on) is dropped; elsewhere nothing changes.
void useReadableTimeZone();
// The per-user base folder for settings: APPDATA when set and an existing folder; then
// the shell's roaming application-data folder (Windows) or $XDG_CONFIG_HOME, ~/.config
// (elsewhere; these two may not exist yet). nullopt when there is none.
std::optional<std::string> perUserBaseFolder();
// The target of a symbolic link as written in it, or nullopt when `path` is no link.
std::optional<std::string> readLink(const std::string& path);
// The system's folder separator for joined paths ('\\' on Windows, '/' elsewhere).
char pathSeparator();

// Converts between UTF-8 texts and filesystem paths (wide on Windows).
std::filesystem::path toPath(const std::string& utf8);
std::string fromPath(const std::filesystem::path& p);

}  // namespace platform
