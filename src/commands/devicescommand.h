#pragma once
// The devices command: the device identities Ondix remembers, where each device is now,
// and forgetting them.
#include <string>

#include "corekit/commandshell.h"

namespace ondix {

class RepeaterShell;

corekit::CommandResult do_devices(RepeaterShell& cmd, const std::string& args);

extern const char* const kDevicesHelp;

}  // namespace ondix
