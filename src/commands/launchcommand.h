#pragma once
// The launch command and the shortcut of each type word: new repeaters from typed words,
// each launched by the kind of its type word, and saved repeaters by name.
#include <string>
#include <vector>

#include "corekit/commandshell.h"
#include "repeaters/launchline.h"
#include "repeaters/repeater.h"

namespace ondix {

class RepeaterShell;

// The launch grammar (parseLaunchLine): a leading type word (of any registered kind, in
// any case) launches a new repeater of that type (RepeaterKind::launchLine); otherwise every word
// names a saved repeater, each followed by its temporary options. A "!" typed in front belongs to
// the first word. The launch takes its turn among the changes of repeaters (RepeaterTurn);
// a name that a loaded repeater has is refused (CommandError) before anything starts.
void launch(const std::string& argText, IncludeDefaults defaults);
// The same for a line already read; its state is not looked at.
void launch(const LaunchLine& line, IncludeDefaults defaults);

// Saved repeaters by name, each name followed by its temporary options ("/..." words);
// with no words, the saved repeaters that are not loaded are offered for choice.
void launchSaved(const std::vector<std::string>& words);

// One saved repeater, launched by the kind of its Type (RepeaterKind::launchSaved). Throws
// CommandError "No saved repeater named <name>" when missing or when a repeater of that
// name is loaded, ValueError when its type is no kind's.
void launchByName(const std::string& name, const std::vector<std::string>& temporaryOptions);

// Handlers and help texts for the interpreter's command table.
corekit::CommandResult do_launch(RepeaterShell& cmd, const std::string& args);
// The shortcut of one type word: "launch <type> <args>".
corekit::CommandResult launchOfType(RepeaterShell& shell, const std::string& type,
                                    const std::string& args);

// The help of launch, with the section of every registered kind.
std::string launchHelp();

}  // namespace ondix
