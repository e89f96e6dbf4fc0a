#include "repeaters/launchcommand.h"

#include <algorithm>
#include <set>

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "ondixcmd.h"
#include "repeaters/repeater.h"
#include "repeaters/selectdevs.h"
#include "sox/soxfx.h"
#include "sox/soxkind.h"
#include "sox/soxoptions.h"

namespace ondix {

namespace {

constexpr const char* kRepeatersSection = "Repeaters";

// The canonical type word ("MME", "KS", "SoX"), or empty when the word is none.
std::string typeWord(const std::string& word) {
  std::string folded = corekit::casefold(word);
  if (folded == "sox") return "SoX";
  if (folded == "mme") return "MME";
  if (folded == "ks") return "KS";
  return {};
}

[[noreturn]] void vacUnavailable(const std::string& type) {
  throw corekit::UnsupportedError(type + " repeaters are not available on this system");
}

const SoXKind& soxKind() {
  const SoXKind* kind = repeaterRegistry().find<SoXKind>();
  if (!kind) throw corekit::UnsupportedError("SoX repeaters are not available on this system");
  return *kind;
}

IncludeDefaults defaultsOf(const OndixCmd& cmd) {
  return cmd.includeDefaultsOnLaunch ? IncludeDefaults::Yes : IncludeDefaults::No;
}

// Saves a SoX repeater under its name in the user file.
void saveSoX(const std::string& name, const ChosenDevices& devices, const std::string& options) {
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    corekit::IniSection& entry = user.setdefault(kRepeatersSection).setdefault(name);
    entry.set("Type", "SoX");
    entry.set("Input", devices.source);
    entry.set("Output", devices.destination);
    entry.set("Options", options);
  });
}

}  // namespace

void launch(const std::string& argText, IncludeDefaults defaults) {
  std::vector<std::string> words = corekit::splitArgs(argText);
  if (!words.empty()) {
    std::string type = typeWord(words.front());
    if (!type.empty()) {
      words.erase(words.begin());
      if (type == "SoX") return launchSoX(std::move(words), defaults);
      vacUnavailable(type);
    }
  }
  launchSaved(words);
}

void launchSoX(std::vector<std::string> words, IncludeDefaults defaults) {
  SoXOptions opts;
  if (defaults == IncludeDefaults::Yes) {
    if (auto all = corekit::conf().get("DefaultSoXOptions", "all")) opts.add(*all);
  }
  if (words.size() < 2)
    throw corekit::CommandError(
        "A SoX launch needs a source and a destination: launch SoX <source> <dest> "
        "[:<name>] [<options>]");
  std::string sourceSpec = words[0];
  std::string destinationSpec = words[1];
  words.erase(words.begin(), words.begin() + 2);

  std::string name;
  auto named = std::find_if(words.begin(), words.end(),
                            [](const std::string& w) { return w.size() > 1 && w.front() == ':'; });
  if (named != words.end()) {
    name = named->substr(1);
    words.erase(named);
  }
  opts.add(words);

  const SoXKind& kind = soxKind();
  auto devices = selectDevs(sourceSpec, destinationSpec, kind, NonDeviceEndpoints::Allowed);
  if (!devices) return;
  kind.launch(devices->source, devices->destination, opts, name);
  if (!name.empty()) saveSoX(name, *devices, opts.effects());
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

void launchByName(const std::string& name, const std::vector<std::string>&) {
  const corekit::IniSection* saved = corekit::conf().merged().section(kRepeatersSection);
  const corekit::IniSection* entry = saved ? saved->section(name) : nullptr;
  if (!entry) throw corekit::CommandError("No saved repeater named " + name);
  std::string type = entry->value("Type").value_or("");
  if (corekit::casefold(type) == "sox") {
    // A saved SoX repeater holds its devices as chosen and its options with the defaults
    // of its first launch, so neither a choice nor the defaults come in again.
    SoXOptions opts;
    opts.add(entry->at("Options"));
    soxKind().launch(entry->at("Input"), entry->at("Output"), opts, name);
    return;
  }
  if (type == "MME" || type == "KS") vacUnavailable(type);
  throw corekit::ValueError("Saved repeater " + name + " has an unknown type: " + type);
}

void showEffectChain(const std::string& chain) {
  SoXFX fx(chain);
  corekit::safePrint(fx.expanded());
  if (!fx.profEffects().empty()) corekit::safePrint("Profile effects: " + fx.profEffects());
}

corekit::CommandResult do_launch(OndixCmd& cmd, const std::string& args) {
  launch(args, defaultsOf(cmd));
  return {};
}

corekit::CommandResult do_mme(OndixCmd& cmd, const std::string& args) {
  launch("MME " + args, defaultsOf(cmd));
  return {};
}

corekit::CommandResult do_ks(OndixCmd& cmd, const std::string& args) {
  launch("KS " + args, defaultsOf(cmd));
  return {};
}

corekit::CommandResult do_sox(OndixCmd& cmd, const std::string& args) {
  launch("SoX " + args, defaultsOf(cmd));
  return {};
}

corekit::CommandResult do_sfx(OndixCmd&, const std::string& args) {
  showEffectChain(args);
  return {};
}

}  // namespace ondix
