#pragma once
// The program's name and revision, shown in the banner and used by the release check.
namespace ondix {
inline constexpr const char* kProgramName = "Ondix";
inline constexpr const char* kVersion = "471";
// The banner's description text.
extern const char* const kDescription;
// What "ondix --help" prints before the command listing: the command-line use.
extern const char* const kCommandLineUse;
}  // namespace ondix
