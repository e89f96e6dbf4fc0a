#pragma once
// Making the loaded repeaters match a text in the repeater editor's format at once, as one
// save in the editor would: the engine of the apply command.
#include <string>

namespace ondix {

class RepeaterShell;

enum class ApplyMode { Act, DryRun };
// Actions (a close, a launch, a start or a stop) done and failed.
struct ApplyResult {
  int applied = 0;
  int failed = 0;
};
// Makes the loaded repeaters match `text` (the editor's format) as one save in `edit`
// would, with the current repeaters' editor lines as the old text. Messages go through
// the interpreter's message output; failures of single lines are counted and reported,
// the other lines still handled. DryRun announces each action and does none. Throws
// what building the old text or the clean-up of `text` throws; nothing is done then.
ApplyResult applyText(RepeaterShell& cmd, const std::string& text, ApplyMode mode);

}  // namespace ondix
