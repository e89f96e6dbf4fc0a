#pragma once
// The commands that pick loaded repeaters and act on each: close, start, stop, show,
// hide and info, all through one selection procedure.
#include <functional>
#include <string>

#include "corekit/commandshell.h"
#include "repeaters/repeater.h"

namespace ondix {

using RepeaterAction = std::function<void(Repeater&)>;
using CandidateFilter = std::function<bool(const Repeater&)>;

// The selection procedure: the loaded repeaters that pass `filter` are the candidates;
// "all" acts on every one in findAll order; otherwise the typed words pick repeaters by
// their lines, with a numbered choice where several match. Before each action (and
// before "all") a message names it, unless `actionWord` is empty. Without candidates,
// "No repeaters to choose from." is a message, or with words that name repeaters a
// CommandError: what they name is not there.
void applyAction(const std::string& text, const RepeaterAction& action,
                 const std::string& actionWord, const CandidateFilter& filter = {});

corekit::CommandResult do_close(corekit::CommandShell& cmd, const std::string& args);
corekit::CommandResult do_start(corekit::CommandShell& cmd, const std::string& args);
corekit::CommandResult do_stop(corekit::CommandShell& cmd, const std::string& args);
corekit::CommandResult do_show(corekit::CommandShell& cmd, const std::string& args);
corekit::CommandResult do_hide(corekit::CommandShell& cmd, const std::string& args);
corekit::CommandResult do_info(corekit::CommandShell& cmd, const std::string& args);

// The help texts of the six commands.
extern const char* const kCloseHelp;
extern const char* const kStartHelp;
extern const char* const kStopHelp;
extern const char* const kShowHelp;
extern const char* const kHideHelp;
extern const char* const kInfoHelp;

}  // namespace ondix
