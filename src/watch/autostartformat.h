#pragma once
// The texts that register `watch FILE` to start at logon: a systemd user unit, an XDG
// autostart entry and a Task Scheduler task, each naming the program's and the file's
// full paths quoted by its own rules, and reading those paths back.
#include <optional>
#include <string>
#include <string_view>

namespace ondix::watch {

struct Registration {
  std::string program;
  std::string file;
};

// The word as one argument of a systemd Exec line: in double quotes with '\' and '"'
// escaped, '%' written "%%" and '$' "$$" (no specifier or variable expansion).
std::string systemdQuote(std::string_view word);
// The word as one argument of a desktop entry's Exec key: in double quotes with '"', '`',
// '$' and '\' escaped, then '\' doubled for the string value, '%' written "%%".
std::string desktopQuote(std::string_view word);
// Text escaped for an XML element's content.
std::string xmlEscape(std::string_view text);

// Throws failures::ValueError when a path cannot stand in a registration (a line end or
// another control character in it).
void checkRegistrable(const Registration& r);

std::string systemdUnit(const Registration& r);
std::string desktopEntry(const Registration& r);
// The task definition (UTF-16 is the caller's business): a logon trigger for `userId`
// delayed 15 s, run with the user's interactive token, no time limit, no battery
// conditions, one instance at a time.
std::string taskDefinition(const Registration& r, const std::string& userId);

// The program and file of a unit or desktop entry written by this program (its comment
// lines), or of a task definition (its command and arguments); nullopt when none.
std::optional<Registration> readRegistration(const std::string& text);

}  // namespace ondix::watch
