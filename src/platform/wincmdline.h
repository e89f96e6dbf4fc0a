#pragma once
// Windows command lines: quoting words into one and splitting one back into words, by the
// rules of CommandLineToArgvW and the C runtime. Pure text work, built on every system.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One argument written so that the command-line splitter reads it back unchanged: as it
// is when it is not empty and holds no blank, tab, line end or '"'; otherwise in double
// quotes, with every '"' and the backslashes before it (or before the closing quote) escaped.
std::string quoteWindowsArg(std::string_view arg);

// The program name as the first word of a command line: always in double quotes. A
// program name cannot hold '"'; one that does throws failures::ValueError.
std::string quoteWindowsProgram(std::string_view program);

// The program (quoted with quoteWindowsProgram) and the arguments (quoteWindowsArg),
// joined by single blanks.
std::string joinWindowsCommandLine(std::string_view program, const std::vector<std::string>& args);

// Splits a command line as CommandLineToArgvW does. The first word, the program, ends at
// the next '"' when it begins with one, else at the first white space, and backslashes in
// it are literal. In the other words: blanks and tabs outside quotes separate words; 2n
// backslashes before '"' give n backslashes and the quote opens or closes a quoted part;
// 2n+1 give n backslashes and a literal '"'; other backslashes are literal; inside a
// quoted part, '""' gives a literal '"' (the old C runtime's rule of three quotes).
// An empty text gives no words.
std::vector<std::string> splitWindowsCommandLine(std::string_view commandLine);

}  // namespace platform
