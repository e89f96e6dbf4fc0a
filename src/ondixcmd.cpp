#include "ondixcmd.h"

#include "appinfo.h"
#include "repeaters/launchcommand.h"
#include "repeaters/repeateractions.h"
#include "repeaters/repeaterlisting.h"

namespace ondix {

// The program's commands. Adding one is one row here, beside its help text.
const std::vector<OndixCmd::Entry>& OndixCmd::commandTable() {
  static const std::vector<Entry> table = {
      // {"ls", "List the loaded repeaters.", &OndixCmd::do_ls},
      {"launch", kLaunchHelp, do_launch},
      {"mme", kMmeHelp, do_mme},
      {"ks", kKsHelp, do_ks},
      {"sox", kSoxHelp, do_sox},
      {"sfx", kSfxHelp, do_sfx},
      {"ls", kLsHelp, do_ls},
      {"close", kCloseHelp, do_close},
      {"start", kStartHelp, do_start},
      {"stop", kStopHelp, do_stop},
      {"show", kShowHelp, do_show},
      {"hide", kHideHelp, do_hide},
      {"info", kInfoHelp, do_info},
  };
  return table;
}

OndixCmd::OndixCmd(corekit::Conf& conf) : MyCmd(conf) {
  description = kDescription;
  for (const auto& e : commandTable())
    addCommand(
        {e.word, e.help, [this, run = e.run](const std::string& a) { return run(*this, a); }});
}

std::optional<corekit::script::Value> OndixCmd::setting(const std::string& name) const {
  if (name == "includeDefaultsOnLaunch") return includeDefaultsOnLaunch;
  return MyCmd::setting(name);
}

}  // namespace ondix
