// The console's close, logoff and shutdown events mark the request. The system ends the
// process soon after the handler returns, so the handler gives the command a moment to
// see the mark and finish its last line first.
#include <windows.h>

#include <atomic>

#include "platform/console.h"
#include "platform/stoprequest.h"

namespace platform {

namespace {

std::atomic<bool> stopFlag{false};

BOOL WINAPI onClose(DWORD type) {
  if (type != CTRL_CLOSE_EVENT && type != CTRL_LOGOFF_EVENT && type != CTRL_SHUTDOWN_EVENT)
    return FALSE;
  stopFlag = true;
  Sleep(500);
  return TRUE;
}

}  // namespace

StopRequestScope::StopRequestScope() {
  stopFlag = false;
  SetConsoleCtrlHandler(onClose, TRUE);
}

StopRequestScope::~StopRequestScope() { SetConsoleCtrlHandler(onClose, FALSE); }

bool stopRequested() { return endRequested() || interruptPending(); }

bool endRequested() { return stopFlag; }

int endRequestStatus() { return 1; }

}  // namespace platform
