// Placeholder, replaced by the libedit console.
#include <iostream>

#include "platform/console.h"

namespace platform {
void initConsole() {}
ConsoleLine readConsoleLine(const std::string& prompt) {
  std::cout << prompt << std::flush;
  ConsoleLine l;
  if (!std::getline(std::cin, l.text)) l.status = LineStatus::EndOfInput;
  return l;
}
void setCompletionWords(const std::vector<std::string>&) {}
int consoleWidth() { return 0; }
bool setConsoleTitle(const std::string&) { return false; }
int clearScreen() { return 0; }
bool interruptPending() { return false; }
void clearInterrupt() {}
bool stdinIsConsole() { return false; }
}  // namespace platform
