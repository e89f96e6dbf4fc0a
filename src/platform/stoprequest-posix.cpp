// SIGTERM and SIGHUP only mark the request; waits in progress end early (no SA_RESTART).
#include <signal.h>

#include <cstring>

#include "platform/console.h"
#include "platform/stoprequest.h"

namespace platform {

namespace {

volatile sig_atomic_t stopFlag = 0;

extern "C" void onStopSignal(int) { stopFlag = 1; }

}  // namespace

void catchStopRequests() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

bool stopRequested() { return stopFlag != 0 || interruptPending(); }

}  // namespace platform
