#pragma once
// The command shell as the repeater commands see it: the shell with the settings of this
// session that a launch takes.
#include <optional>
#include <string>

#include "corekit/commandshell.h"
#include "repeaters/repeater.h"

namespace ondix {

class RepeaterShell : public corekit::CommandShell {
 public:
  using corekit::CommandShell::CommandShell;

  // Whether a launch of a new repeater from this shell first takes its type's defaults.
  IncludeDefaults launchDefaults = IncludeDefaults::Yes;

  // "includeDefaultsOnLaunch" as a truth value for scripts, then the shell's own settings.
  std::optional<corekit::script::Value> setting(const std::string& name) const override;
};

}  // namespace ondix
