#pragma once
// What the VAC kind needs of the system: the desktop's windows, starting a program,
// a process's command line, ending a process, and pausing. Tests put a fake in its place.
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/process.h"

namespace ondix {

class VACSystem {
 public:
  virtual ~VACSystem() = default;
  virtual platform::Desktop& desktop() = 0;
  // Starts a program from one command-line text, without a shell, and gives its id; a
  // background thread collects its end. Throws when it cannot be started.
  virtual int startProgram(const std::string& commandLine, platform::StartWindow window) = 0;
  // Waits until a started program has finished its start-up and waits for input, at
  // most `timeoutMs`; false when it did not within that time.
  virtual bool waitUntilIdle(int pid, int timeoutMs) = 0;
  // The command line of a running process as it was started; nullopt when the process
  // table has no such process.
  virtual std::optional<std::string> commandLineOf(int pid) = 0;
  // Ends a process at once; false when there was no such process. Throws when it may not
  // be ended.
  virtual bool terminate(int pid) = 0;
  // Waits; Ctrl+C ends the wait with KeyboardInterrupt.
  virtual void pause(int milliseconds) = 0;
};

// The waits of the VAC kind. These are the program's values; tests may shorten them.
struct VACWaits {
  int windowSearches = 10;  // searches for a launched program's window
  int searchPauseMs = 500;  // after a search that found nothing
  int closeChecks = 20;     // checks whether a closed window is gone
  int closePauseMs = 200;   // after a check that found it still there
  int startUpMs = 5000;     // at most, for a found window's program to finish its start-up
};

// The system's own.
std::unique_ptr<VACSystem> systemVACSystem();

}  // namespace ondix
