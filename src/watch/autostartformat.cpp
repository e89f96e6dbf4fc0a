/*
 * Builds the three logon registrations and reads the program's and file's paths back out of them.
 * Each builder first passes the paths through checkRegistrable, then quotes them by the rules of
 * its format. The unit and the desktop entry also carry both paths unquoted in comment lines, so
 * readRegistration need not undo their quoting. A task definition has no such lines, so there it
 * undoes the XML escaping and splits the command line. A change to what a builder writes must
 * therefore be matched in readRegistration.
 */
#include "watch/autostartformat.h"

#include <sstream>

#include "failures/failures.h"
#include "platform/wincmdline.h"

namespace ondix::watch {

namespace {

// The Windows code writes these two prefixes out literally in the file it keeps, so a change here
// must be made there too.
constexpr std::string_view kProgramComment = "# Program: ";
constexpr std::string_view kFileComment = "# File: ";

// Gives the text between the first `open` and the next `close`. A missing marker and an empty
// element both give an empty string, and readRegistration treats them alike.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
  size_t a = text.find(open);
  if (a == std::string::npos) return {};
  a += open.size();
  size_t b = text.find(close, a);
  return b == std::string::npos ? std::string() : text.substr(a, b - a);
}

// Undoes xmlEscape. An '&' with no ';' after it, and any entity other than the five that xmlEscape
// writes, are kept as they stand.
std::string xmlUnescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    size_t end = s.find(';', i);
    if (end == std::string::npos) {
      out += s[i];
      continue;
    }
    std::string entity = s.substr(i + 1, end - i - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else
      out += s.substr(i, end - i + 1);
    // Going on after the ';' keeps the result from being unescaped twice: "&amp;lt;" becomes
    // "&lt;", not "<".
    i = end;
  }
  return out;
}

}  // namespace

std::string systemdQuote(std::string_view word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '\\' || c == '"') out += '\\';
    // Doubled by adding the character here and again below: `50%` becomes `"50%%"`.
    if (c == '%' || c == '$') out += c;
    out += c;
  }
  return out + "\"";
}

std::string desktopQuote(std::string_view word) {
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The second pass runs over the quoted word because a reader of the entry undoes the string
  // escapes first and the Exec quoting after that. So `a$b` becomes `"a\$b"` in the first pass and
  // `"a\\$b"` in the second; a single backslash ends up as four.
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

std::string xmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// The paths stand unquoted in one-line comments, where a line end would cut them short and start a
// line of its own. The cast keeps bytes of UTF-8 letters, negative where char is signed, from
// counting as control characters.
void checkRegistrable(const Registration& r) {
  for (const std::string* path : {&r.program, &r.file})
    for (char c : *path)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
        throw failures::ValueError(
            "A path with a line end or another control character cannot "
            "be registered: " +
            *path);
}

std::string systemdUnit(const Registration& r) {
  checkRegistrable(r);
  std::ostringstream t;
  // With KillMode=process, stopping the service ends just the watch process and leaves the
  // programs it started running. Restart=on-failure leaves a watch that exits with status 0 ended.
  t << "# Written by Ondix (autostart); \"ondix autostart off\" removes it.\n"
    << kProgramComment << r.program << "\n"
    << kFileComment << r.file << "\n"
    << "[Unit]\n"
    << "Description=Ondix: keep the repeaters of a file running\n"
    << "After=pulseaudio.service pipewire-pulse.service\n"
    << "\n[Service]\n"
    << "Type=simple\n"
    << "ExecStart=" << systemdQuote(r.program) << " watch " << systemdQuote(r.file) << "\n"
    << "Restart=on-failure\n"
    << "RestartSec=10\n"
    << "KillMode=process\n"
    << "\n[Install]\n"
    << "WantedBy=default.target\n";
  return t.str();
}

std::string desktopEntry(const Registration& r) {
  checkRegistrable(r);
  std::ostringstream t;
  t << kProgramComment << r.program << "\n"
    << kFileComment << r.file << "\n"
    << "[Desktop Entry]\n"
    << "Type=Application\n"
    << "Name=Ondix watch\n"
    << "Comment=Keeps the repeaters of a file running\n"
    << "Exec=" << desktopQuote(r.program) << " watch " << desktopQuote(r.file) << "\n"
    << "Terminal=false\n"
    << "X-GNOME-Autostart-enabled=true\n";
  return t.str();
}

std::string taskDefinition(const Registration& r, const std::string& userId) {
  checkRegistrable(r);
  // Quoted for the Windows command line first and XML-escaped when written below; readRegistration
  // undoes the two in the opposite order.
  std::string arguments = "watch " + platform::quoteWindowsArg(r.file);
  std::ostringstream t;
  t << "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
    << "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
    << "  <RegistrationInfo>\n"
    << "    <Description>Ondix: keep the repeaters of a file running</Description>\n"
    << "  </RegistrationInfo>\n"
    << "  <Triggers>\n"
    << "    <LogonTrigger>\n"
    << "      <Enabled>true</Enabled>\n"
    << "      <UserId>" << xmlEscape(userId) << "</UserId>\n"
    << "      <Delay>PT15S</Delay>\n"
    << "    </LogonTrigger>\n"
    << "  </Triggers>\n"
    << "  <Principals>\n"
    << "    <Principal id=\"Author\">\n"
    << "      <UserId>" << xmlEscape(userId) << "</UserId>\n"
    << "      <LogonType>InteractiveToken</LogonType>\n"
    << "      <RunLevel>LeastPrivilege</RunLevel>\n"
    << "    </Principal>\n"
    << "  </Principals>\n"
    << "  <Settings>\n"
    << "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
    << "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
    << "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
    << "    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n"
    << "    <Enabled>true</Enabled>\n"
    << "  </Settings>\n"
    << "  <Actions Context=\"Author\">\n"
    << "    <Exec>\n"
    << "      <Command>" << xmlEscape(platform::quoteWindowsProgram(r.program)) << "</Command>\n"
    << "      <Arguments>" << xmlEscape(arguments) << "</Arguments>\n"
    << "    </Exec>\n"
    << "  </Actions>\n"
    << "</Task>\n";
  return t.str();
}

std::optional<Registration> readRegistration(const std::string& text) {
  Registration r;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Takes off the carriage return of a CRLF line end, which would otherwise become part of the
    // path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(kProgramComment)) r.program = line.substr(kProgramComment.size());
    if (line.starts_with(kFileComment)) r.file = line.substr(kFileComment.size());
  }
  // Both comment lines are needed; with just one, the text is tried as a task definition.
  if (!r.program.empty() && !r.file.empty()) return r;
  std::string command = xmlUnescape(between(text, "<Command>", "</Command>"));
  std::string arguments = xmlUnescape(between(text, "<Arguments>", "</Arguments>"));
  if (command.empty() || arguments.empty()) return std::nullopt;
  // Exactly three words are accepted: the program, "watch" and the file. A path with blanks stays
  // one word thanks to its quotes.
  auto words = platform::splitWindowsCommandLine(command + " " + arguments);
  if (words.size() != 3 || words[1] != "watch") return std::nullopt;
  return Registration{words[0], words[2]};
}

}  // namespace ondix::watch
