#include "commands/launchcommand.h"

#include <algorithm>
#include <set>

#include "commands/repeatershell.h"
#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "repeaters/audiodevices.h"
#include "repeaters/repeater.h"
#include "repeaters/repeaterturn.h"
#include "repeaters/savedrepeaters.h"
#include "repeaters/typewords.h"

namespace ondix {

namespace {

// Refuses a launch under `name` while a repeater of that name is loaded: a second one
// would take the name's saved entry, and the two could not be told apart.
void checkNameFree(const std::string& name) {
  if (name.empty()) return;
  for (const auto& r : Repeater::findAll())
    if (r->name() == name)
      throw corekit::CommandError("A repeater named " + name +
                                  " is loaded already; close it first");
}

}  // namespace

void launch(const std::string& argText, IncludeDefaults defaults) {
  LaunchLine line = parseLaunchLine(argText);
  // At the prompt "!" is no state: it is part of the first word ("launch !x").
  if (line.state == LineState::Stopped) line = parseLaunchLine("\\" + corekit::strip(argText));
  if (!line.type.empty()) repeaterRegistry().usableKindOfType(line.type);  // fails first
  // The launch and its check take their turn: another Ondix closing repeaters meanwhile
  // would close the new one too.
  RepeaterTurn turn;
  checkNameFree(line.name);
  launch(line, defaults);
}

void launch(const LaunchLine& line, IncludeDefaults defaults) {
  OneDeviceQuery devices;  // one answer of the sound server for the whole launch
  if (line.type.empty()) return launchSaved(line.others);
  repeaterRegistry().usableKindOfType(line.type).launchLine(line, defaults);
}

void launchSaved(const std::vector<std::string>& words) {
  if (words.empty()) {
    std::vector<std::string> names;
    if (const corekit::IniSection* saved = corekit::conf().merged().section(kRepeatersSection))
      for (const auto& [key, section] : saved->sections()) names.push_back(key);
    std::set<std::string> loaded;
    for (const auto& r : Repeater::findAll()) loaded.insert(r->name());
    std::erase_if(names, [&](const std::string& n) { return loaded.count(n) > 0; });
    corekit::SelectOptions options;
    options.prompt = "Select Repeaters To Launch";
    options.multiple = corekit::Multiple::Yes;
    auto chosen = corekit::selectMatch<std::string>(
        names, [](const std::string& s) { return s; }, options);
    for (const auto& name : chosen) launchByName(name, {});
    return;
  }
  for (size_t i = 0; i < words.size();) {
    const std::string& name = words[i++];
    std::vector<std::string> temporary;
    while (i < words.size() && !words[i].empty() && words[i].front() == '/')
      temporary.push_back(words[i++]);
    launchByName(name, temporary);
  }
}

void launchByName(const std::string& name, const std::vector<std::string>& temporaryOptions) {
  const corekit::IniSection* saved = corekit::conf().merged().section(kRepeatersSection);
  const corekit::IniSection* entry = saved ? saved->section(name) : nullptr;
  if (!entry) throw corekit::CommandError("No saved repeater named " + name);
  checkNameFree(name);
  std::string savedType = entry->value("Type").value_or("");
  std::string type = typeWord(savedType);
  if (type.empty())
    throw corekit::ValueError("Saved repeater " + name + " has an unknown type: " + savedType);
  const RepeaterKind& kind = repeaterRegistry().usableKindOfType(type);
  std::optional<corekit::IniSection> followed = followedEntry(name, *entry);
  if (followed) kind.launchSaved(name, type, *followed, temporaryOptions);
}

corekit::CommandResult do_launch(RepeaterShell& cmd, const std::string& args) {
  launch(args, cmd.launchDefaults);
  return {};
}

corekit::CommandResult launchOfType(RepeaterShell& shell, const std::string& type,
                                    const std::string& args) {
  launch(type + " " + args, shell.launchDefaults);
  return {};
}

}  // namespace ondix
