#pragma once
// Windows command-line rules, as CreateProcess and CommandLineToArgvW apply them. Pure
// text logic, built and tested on every system.
#include <string>
#include <vector>

namespace platform {

// One argument quoted so that splitWindowsCommandLine gives it back unchanged.
std::string quoteWindowsArg(const std::string& arg);
// The arguments quoted and joined by single blanks.
std::string joinWindowsCommandLine(const std::vector<std::string>& args);
// Splits a command line as CommandLineToArgvW does (the first word by the program-name rule).
std::vector<std::string> splitWindowsCommandLine(const std::string& commandLine);

}  // namespace platform
