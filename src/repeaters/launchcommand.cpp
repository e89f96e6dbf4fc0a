/*
 * Runs the launch commands. The commands for one type put their type word before the arguments and
 * call launch, which parses the text and hands the line to the launcher of its type, or to
 * launchSaved when it has none. saveSoX and saveVAC write named launches with devices to the
 * Repeaters section, and launchByName later rebuilds a launch from such an entry. The order
 * differs by type: launchSoX settles the devices before it starts anything, while launchVAC starts
 * the program first and then picks devices against it.
 */
#include "repeaters/launchcommand.h"

#include <algorithm>
#include <set>

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "loop/looplaunch.h"
#include "loop/loopoptions.h"
#include "loop/looprepeater.h"
#include "ondixcmd.h"
#include "repeaters/audiodevices.h"
#include "repeaters/defaultoptions.h"
#include "repeaters/launchbatch.h"
#include "repeaters/repeater.h"
#include "repeaters/selectdevs.h"
#include "repeaters/typewords.h"
#include "sox/soxfx.h"
#include "sox/soxkind.h"
#include "sox/soxoptions.h"
#include "vac/vacoptions.h"
#include "vac/vacrepeater.h"

namespace ondix {

namespace {

constexpr const char* kRepeatersSection = "Repeaters";

[[noreturn]] void vacUnavailable(const std::string& type) {
  throw corekit::UnsupportedError(type + " repeaters are not available on this system");
}

const SoXKind& soxKind() {
  const SoXKind* kind = repeaterRegistry().find<SoXKind>();
  if (!kind) throw corekit::UnsupportedError("SoX repeaters are not available on this system");
  return *kind;
}

const LoopRepeaterKind& loopKind() {
  const LoopRepeaterKind* kind = repeaterRegistry().find<LoopRepeaterKind>();
  if (!kind) throw corekit::UnsupportedError("Loop repeaters are not available on this system");
  return *kind;
}

const VACRepeaterKind& vacKind(const std::string& type) {
  const VACRepeaterKind* kind = repeaterRegistry().find<VACRepeaterKind>();
  if (!kind) vacUnavailable(type);
  return *kind;
}

// The title a launched Audio Repeater gets: the name, a colon and the type word.
void setWindowName(VACOptions& opts, const std::string& name, const std::string& type) {
  // Name "hall" and type "MME" give "hall:MME".
  opts.set("WindowName", name + ":" + type);
}

// Closes a repeater whose launch failed; the failure that led here is the one reported.
void closeAfterFailure(VACRepeater& repeater) {
  try {
    repeater.close();
  } catch (const corekit::Error&) {
  }
}

IncludeDefaults defaultsOf(const OndixCmd& cmd) {
  return cmd.includeDefaultsOnLaunch ? IncludeDefaults::Yes : IncludeDefaults::No;
}

// Saves a SoX repeater under its name in the user file.
void saveSoX(const std::string& name, const ChosenDevices& devices, const std::string& options) {
  // setdefault reuses an entry of the same name, so saving again replaces these four values and
  // leaves its other keys alone.
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    corekit::IniSection& entry = user.setdefault(kRepeatersSection).setdefault(name);
    entry.set("Type", "SoX");
    entry.set("Input", devices.source);
    entry.set("Output", devices.destination);
    entry.set("Options", options);
  });
}

// Saves an MME or KS repeater under its name in the user file.
void saveVAC(const std::string& name, const std::string& type, const VACOptions& opts) {
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    corekit::IniSection& entry = user.setdefault(kRepeatersSection).setdefault(name);
    entry.set("Type", type);
    // There are no separate device keys: launchVAC puts the chosen devices into opts as Input and
    // Output before calling this.
    entry.set("Options", opts.text());
  });
}

}  // namespace

void launch(const std::string& argText, IncludeDefaults defaults) {
  LaunchLine line = parseLaunchLine(argText);
  // At the prompt "!" is no state: it is part of the first word ("launch !x").
  if (line.state == LineState::Stopped) line = parseLaunchLine("\\" + corekit::strip(argText));
  launch(line, defaults);
}

void launch(const LaunchLine& line, IncludeDefaults defaults) {
  OneDeviceQuery devices;  // one answer of the sound server for the whole launch
  // Without a type word the words are names of saved repeaters, and the choice about defaults is
  // not passed on.
  if (line.type.empty()) return launchSaved(line.others);
  if (line.type == "SoX") return launchSoX(line, defaults);
  if (line.type == "Loop") return launchLoop(line, defaults);
  launchVAC(line, defaults);
}

void launchSoX(const LaunchLine& line, IncludeDefaults defaults) {
  SoXOptions opts;
  if (defaults == IncludeDefaults::Yes) opts = defaultSoXOptions(corekit::conf().merged());
  if (line.source.empty() || line.destination.empty())
    throw corekit::CommandError(
        "A SoX launch needs a source and a destination: launch SoX <source> <dest> "
        "[:<name>] [<options>]");
  // Options first, then the effects: an option never takes an effect as its value.
  if (!line.options.empty()) opts.add(line.options);
  opts.add(line.others);

  const SoXKind& kind = soxKind();
  // Chosen before anything starts, so an abandoned choice returns with nothing to close and
  // nothing saved.
  auto devices = selectDevs(line.source, line.destination, kind, NonDeviceEndpoints::Allowed);
  if (!devices) return;
  kind.launch(devices->source, devices->destination, opts, line.name);
  // Values are captured by copy because an open batch runs the action at settle, after this
  // function has returned. A launch whose check fails there is not saved.
  if (!line.name.empty())
    LaunchBatch::whenConfirmed([name = line.name, devices = *devices, effects = opts.effects()] {
      saveSoX(name, devices, effects);
    });
}

void launchLoop(const LaunchLine& line, IncludeDefaults defaults) {
  const LoopRepeaterKind& kind = loopKind();
  int latency = defaults == IncludeDefaults::Yes ? defaultLoopLatency(corekit::conf().merged())
                                                 : kDefaultLoopLatencyMs;
  launchLoopLine(kind, line, latency);
}

void launchVAC(const LaunchLine& line, IncludeDefaults defaults) {
  const std::string& type = line.type;
  const VACRepeaterKind& kind = vacKind(type);
  VACOptions opts;
  if (defaults == IncludeDefaults::Yes) opts = defaultVACOptions(corekit::conf().merged(), type);
  opts.add(line.options);
  opts.clean();

  std::string name = line.name;
  std::string source = line.source;
  std::vector<std::string> extra = line.others;
  if (!extra.empty() && name.empty()) {
    name = extra.front();  // "MME l1 mapper hall" names it too
    extra.erase(extra.begin());
  }
  // One spare word can serve as the name; "MME l1 mapper hall x", or a spare word beside an
  // explicit name, ends here.
  if (!extra.empty()) throw corekit::SyntaxError("Too many non-option parameters");
  // "MME hall" arrives with source "hall" and no destination, so "hall" becomes the name and the
  // source is cleared.
  if (line.destination.empty() && !source.empty()) {
    // One word alone names a window without devices.
    if (name.empty()) name = source;
    source.clear();
  }
  if (!name.empty()) setWindowName(opts, name, type);

  if (line.destination.empty()) {
    // No devices to choose: with both endpoints given as options the program starts
    // repeating by itself, hidden; otherwise it is shown for the user to set up.
    bool endpoints =
        !opts.get("Input").value_or("").empty() && !opts.get("Output").value_or("").empty();
    // Set only when both endpoints are filled in, as one alone is not enough to repeat; an option
    // present but empty counts as absent.
    if (endpoints) opts.set("AutoStart");
    kind.launch(type, opts, endpoints ? LaunchShown::Minimised : LaunchShown::ProgramDefault);
    return;
  }

  // The program is started before devices are chosen because selectDevs takes the launched
  // repeater as an argument. From here on, an empty choice or an exception has to close it, or an
  // idle repeater would stay behind.
  std::shared_ptr<VACRepeater> repeater = kind.launch(type, opts, LaunchShown::Minimised);
  try {
    auto devices = selectDevs(source, line.destination, *repeater, NonDeviceEndpoints::NotAllowed);
    if (!devices) {
      repeater->close();
      return;
    }
    // Both devices are set before setRunning, so that repeating starts between the chosen ones.
    repeater->setRawWaveIn(devices->source);
    repeater->setRawWaveOut(devices->destination);
    repeater->setRunning(true);
    if (!name.empty()) {
      // Saved only after setRunning has returned, so a start that threw leaves no entry. The
      // devices go in as chosen, not as typed.
      opts.set("Input", devices->source);
      opts.set("Output", devices->destination);
      // launchByName sets the title again from the entry's name, so it is not stored.
      opts.remove("WindowName");
      saveVAC(name, type, opts);
    }
  } catch (...) {
    // The repeater is closed before the rethrow; the bare throw then passes on the original
    // exception with its type intact.
    closeAfterFailure(*repeater);
    throw;
  }
}

void launchSaved(const std::vector<std::string>& words) {
  if (words.empty()) {
    std::vector<std::string> names;
    if (const corekit::IniSection* saved = corekit::conf().merged().section(kRepeatersSection))
      for (const auto& [key, section] : saved->sections()) names.push_back(key);
    // Repeaters already running are taken out of the choice: with "a" and "b" saved and "a"
    // running, only "b" is offered.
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
  // Each name takes the "/" words that follow it: "hall /x desk" launches hall with "/x" and then
  // desk with none. The body advances i past the name and its options, so the loop header has no
  // step of its own.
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
  std::string type = entry->value("Type").value_or("");
  if (corekit::casefold(type) == "sox") {
    // A saved SoX repeater holds its devices as chosen and its options with the defaults
    // of its first launch, so neither a choice nor the defaults come in again.
    SoXOptions opts;
    opts.add(entry->at("Options"));
    soxKind().launch(entry->at("Input"), entry->at("Output"), opts, name);
    return;
  }
  if (corekit::casefold(type) == "loop")
    return launchSavedLoop(loopKind(), name, *entry, temporaryOptions);
  if (type == "MME" || type == "KS") {
    // The saved options hold the devices: the program opens with them and starts by itself.
    const VACRepeaterKind& kind = vacKind(type);
    // Temporary options are added to this local copy, so they hold for this launch and are not
    // written back.
    VACOptions opts(entry->value("Options").value_or(""));
    opts.add(temporaryOptions);
    opts.clean();
    setWindowName(opts, name, type);
    // Set on each launch from an entry, since launchVAC starts its repeater with setRunning and
    // does not add this option to what it saves.
    opts.set("AutoStart");
    kind.launch(type, opts, LaunchShown::Minimised);
    return;
  }
  throw corekit::ValueError("Saved repeater " + name + " has an unknown type: " + type);
}

// Prints how the chain is read without starting a repeater, so it needs no SoX kind in the
// registry.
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
  // The type word is put in front and the text goes through the same parser, so "mme l1 mapper"
  // behaves as "launch MME l1 mapper".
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

corekit::CommandResult do_loop(OndixCmd& cmd, const std::string& args) {
  launch("Loop " + args, defaultsOf(cmd));
  return {};
}

corekit::CommandResult do_sfx(OndixCmd&, const std::string& args) {
  showEffectChain(args);
  return {};
}

}  // namespace ondix
