#pragma once
// The terminal backed by the process's console: line editing at the prompt, Ctrl+C as the
// interrupt answer, the console's width, title and completion words.
#include "corekit/terminal.h"

namespace corekit {

class ConsoleTerminal : public Terminal {
 public:
  // Gives kInterruptAnswer when Ctrl+C ends the reading, nullopt at end of input.
  std::optional<std::string> readLine(const std::string& prompt) override;
  std::ostream& out() override;
  std::ostream& err() override;
  int width() override;
  void setTitle(const std::string& title) override;
  void setCompletionWords(const std::vector<std::string>& words) override;
};

// The one console terminal of the process; never destroyed, so that threads still
// printing while the process ends find it intact.
ConsoleTerminal& consoleTerminal();

}  // namespace corekit
