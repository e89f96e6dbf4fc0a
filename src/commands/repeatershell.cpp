/*
 * Answers lookups of the session's launch setting and passes other names on to CommandShell.
 */
#include "commands/repeatershell.h"

namespace ondix {

std::optional<corekit::script::Value> RepeaterShell::setting(const std::string& name) const {
  if (name == "includeDefaultsOnLaunch") return launchDefaults == IncludeDefaults::Yes;
  return CommandShell::setting(name);
}

}  // namespace ondix
