#pragma once
// The volume command: shows or sets the playback volume of loaded repeaters.
#include <string>

#include "corekit/commandshell.h"

namespace ondix {

corekit::CommandResult do_volume(corekit::CommandShell& cmd, const std::string& args);

extern const char* const kVolumeHelp;

}  // namespace ondix
