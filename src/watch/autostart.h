#pragma once
// Registering `watch FILE` to start at the user's logon, removing it, and saying what is
// registered: a systemd user service (or an XDG autostart entry where systemd is absent)
// on Linux, a Task Scheduler task on Windows. Each step's outcome comes back as lines of
// text for the user; failures are thrown with the reason.
#include <string>
#include <vector>

#include "watch/autostartformat.h"

namespace ondix::watch {

std::vector<std::string> registerAutostart(const Registration& r);
std::vector<std::string> removeAutostart();
std::vector<std::string> describeAutostart();

}  // namespace ondix::watch
