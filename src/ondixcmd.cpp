/*
 * Fills the shell with its commands while it is constructed, first from a fixed table, then from
 * the registry of repeater kinds. A table row's handler takes the shell as a parameter, so the
 * constructor wraps it in a callable that supplies this object. A kind's type words become
 * shortcuts that lead to launchOfType, and the kind's own commands are added as they come. The
 * registry is read just once here, so a kind must be registered before the shell is made to get
 * its commands.
 */
#include "ondixcmd.h"

#include "appinfo.h"
#include "commands/defaultscommand.h"
#include "commands/deletecommand.h"
#include "commands/devicescommand.h"
#include "commands/launchcommand.h"
#include "commands/repeateractions.h"
#include "commands/repeaterlisting.h"
#include "commands/topcommand.h"
#include "commands/volumecommand.h"
#include "corekit/casefold.h"
#include "corekit/releasecheck.h"
#include "editor/editcommand.h"
#include "watch/watchcommand.h"

namespace ondix {

namespace {

const char* const kRelHelp =
    "Show the release notes for any updates to this application.\n"
    "Without arguments, shows release notes for revisions that are pending (not installed "
    "yet).\n"
    "If -b is specified, checks for beta revisions instead of releases.\n"
    "If a negative number like -1 is specified, prints revisions newer than the revision that "
    "far before the current one.\n"
    "If a positive number is specified, prints revisions newer than that specific revision.\n"
    "These last two syntaxes allow checking of what changes were recently installed.\n"
    "The fetch gives up after 10 s without a connection or 40 s in all; Ctrl+C ends it "
    "sooner.";

// The release check with the two page addresses of the configuration's [Global] section.
CommandResult do_rel(RepeaterShell&, const std::string& args) {
  corekit::checkReleases(corekit::conf(), args);
  // The command returns a default CommandResult whatever the check finds.
  return {};
}

}  // namespace

// The program's commands. Adding one is one row here, beside its help text.
const std::vector<OndixCmd::Entry>& OndixCmd::commandTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Rows without a fourth value take ArgText::Words from Entry's default.
  static const std::vector<Entry> table = {
      {"launch", launchHelp, do_launch},
      {"ls", kLsHelp, do_ls},
      {"close", kCloseHelp, do_close},
      {"start", kStartHelp, do_start},
      {"stop", kStopHelp, do_stop},
      {"show", kShowHelp, do_show},
      {"hide", kHideHelp, do_hide},
      {"info", kInfoHelp, do_info},
      {"volume", kVolumeHelp, do_volume},
      {"top", kTopHelp, do_top},
      {"defaults", defaultsHelp, do_defaults},
      {"delete", kDeleteHelp, do_delete},
      {"devices", kDevicesHelp, do_devices},
      {"edit", editHelp, do_edit},
      {"apply", kApplyHelp, do_apply},
      {"rel", kRelHelp, do_rel},
      // A file path, taken as it stands.
      {"watch", kWatchHelp, do_watch, corekit::ArgText::Text},
      {"autostart", kAutostartHelp, do_autostart, corekit::ArgText::Text},
  };
  return table;
}

OndixCmd::OndixCmd(corekit::Conf& conf) : RepeaterShell(conf) {
  description = kDescription;
  // Help that is made by a function is made here, once. The callable holds a copy of the handler
  // but a plain pointer to this shell, so it must not be run after the shell is gone.
  for (const auto& e : commandTable())
    addCommand({e.word, e.help.text(),
                [this, run = e.run](const std::string& a) { return run(*this, a); },
                corekit::Listed::Yes, e.argText});
  // Of each registered kind: "sox ..." for "launch SoX ...", one for each of its type
  // words, and the commands it adds ("sfx").
  for (const auto& kind : repeaterRegistry().kinds()) {
    // The command word is folded but the launch gets the type as the kind spells it: "sox" passes
    // on "SoX". The type is captured by copy because the loop's reference ends with each turn.
    for (const std::string& type : kind->typeWords())
      addCommand({corekit::casefold(type), kind->shortcutHelp(type),
                  [this, type](const std::string& a) { return launchOfType(*this, type, a); }});
    for (KindCommand& c : kind->commands()) addCommand({c.word, c.help, std::move(c.run)});
  }
}

}  // namespace ondix
