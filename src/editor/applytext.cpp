#include "editor/applytext.h"

#include <optional>

#include "editor/repeatercontrolpad.h"
#include "repeaters/audiodevices.h"
#include "repeaters/repeater.h"
#include "repeaters/repeaterturn.h"

namespace ondix {

ApplyResult applyText(RepeaterShell& cmd, const std::string& text, ApplyMode mode) {
  // The repeaters are listed and changed in one turn: another Ondix's changes come wholly
  // before or after.
  std::optional<RepeaterTurn> turn;
  if (mode == ApplyMode::Act) turn.emplace();
  // One device list a direction serves every line (the checks of the launches share one
  // reading of the sound server too, in the launch batch).
  OneDeviceQuery devices;
  RepeaterControlPad pad(cmd, Repeater::findAll(), mode, Questions::Never);
  pad.update(pad.cleanText(text, corekit::CleanUp::Basic));
  return pad.result();
}

}  // namespace ondix
