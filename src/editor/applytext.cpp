#include "editor/applytext.h"

#include "editor/repeatercontrolpad.h"
#include "repeaters/repeater.h"

namespace ondix {

ApplyResult applyText(RepeaterShell& cmd, const std::string& text, ApplyMode mode) {
  RepeaterControlPad pad(cmd, Repeater::findAll(), mode, Questions::Never);
  pad.update(pad.cleanText(text, corekit::CleanUp::Basic));
  return pad.result();
}

}  // namespace ondix
