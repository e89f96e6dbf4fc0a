/*
 * Adapts the platform console functions and the standard streams to the terminal interface. The
 * object holds no state; a line read comes back as text, as the interrupt answer or as nullopt,
 * depending on the platform's status.
 */
#include "corekit/console_terminal.h"

#include <iostream>

#include "platform/console.h"

namespace corekit {

std::optional<std::string> ConsoleTerminal::readLine(const std::string& prompt) {
  platform::ConsoleLine line = platform::readConsoleLine(prompt);
  switch (line.status) {
    case platform::LineStatus::Line: return std::move(line.text);
    case platform::LineStatus::Interrupted: return std::string(kInterruptAnswer);
    case platform::LineStatus::EndOfInput: return std::nullopt;
  }
  // Reached only by a status outside the three cases, which then counts as end of input.
  return std::nullopt;
}

std::ostream& ConsoleTerminal::out() { return std::cout; }

std::ostream& ConsoleTerminal::err() { return std::cerr; }

int ConsoleTerminal::width() { return platform::consoleWidth(); }

void ConsoleTerminal::setTitle(const std::string& title) { platform::setConsoleTitle(title); }

void ConsoleTerminal::setCompletionWords(const std::vector<std::string>& words) {
  platform::setCompletionWords(words);
}

ConsoleTerminal& consoleTerminal() {
  // Concurrent first calls still make one object, since a local static is initialized once.
  static ConsoleTerminal* t = new ConsoleTerminal;
  return *t;
}

}  // namespace corekit
