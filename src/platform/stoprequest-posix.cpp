// SIGTERM and SIGHUP only mark the request; waits in progress end early (no SA_RESTART).
#include <signal.h>

#include <cstring>

#include "platform/console.h"
#include "platform/stoprequest.h"

namespace platform {

namespace {

// Set in the handler and read by ordinary code, hence volatile sig_atomic_t; 0 can stand for no
// request because no signal has that number.
volatile sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal) { stopSignal = signal; }

// before[i] keeps the earlier handling of kCaught[i]; there is one set for the process, so scopes
// must not overlap.
struct sigaction before[2];
constexpr int kCaught[2] = {SIGTERM, SIGHUP};

}  // namespace

StopRequestScope::StopRequestScope() {
  // Cleared before the handlers go in, or a signal arriving right after would be forgotten.
  stopSignal = 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kCaught[i], &sa, &before[i]);
}

StopRequestScope::~StopRequestScope() {
  for (int i = 0; i < 2; ++i) sigaction(kCaught[i], &before[i], nullptr);
}

bool stopRequested() { return endRequested() || interruptPending(); }

bool endRequested() { return stopSignal != 0; }

// SIGTERM (15) gives 143, SIGHUP (1) gives 129.
int endRequestStatus() { return 128 + static_cast<int>(stopSignal); }

}  // namespace platform
