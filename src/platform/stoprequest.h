#pragma once
// Requests to end a long-running command (and with it the program) from outside: SIGTERM
// and SIGHUP (the terminal went away) on POSIX; the console window closing, logoff and
// shutdown on Windows. Ctrl+C stays with the console (interruptPending).
namespace platform {

// Catches the requests while it lives, forgetting any earlier one; the handling found
// before comes back when it ends (so that outside such a command a request ends the
// program as it always does).
class StopRequestScope {
 public:
  StopRequestScope();
  ~StopRequestScope();
  StopRequestScope(const StopRequestScope&) = delete;
  StopRequestScope& operator=(const StopRequestScope&) = delete;
};

// True once such a request came, or Ctrl+C was pressed since the last clearInterrupt().
bool stopRequested();
// True once such a request came (Ctrl+C not counted).
bool endRequested();
// The exit status that tells which request came: 128 plus the signal's number on POSIX,
// 1 on Windows.
int endRequestStatus();

}  // namespace platform
