#pragma once
// Requests to end a long-running command (and with it the program) from outside: SIGTERM
// and SIGHUP (the terminal went away) on POSIX; the console window closing, logoff and
// shutdown on Windows. Ctrl+C stays with the console (interruptPending).
namespace platform {

// Installs the handlers once; later calls do nothing.
void catchStopRequests();
// True once such a request came, or Ctrl+C was pressed since the last clearInterrupt().
bool stopRequested();

}  // namespace platform
