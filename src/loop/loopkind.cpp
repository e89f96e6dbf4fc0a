// The loop kind's part in the commands: launching from a line or a saved entry, its
// defaults and its shortcut's help.
#include "corekit/argsplit.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "loop/loopdefaults.h"
#include "loop/loopoptions.h"
#include "loop/looprepeater.h"
#include "repeaters/savedrepeaters.h"
#include "repeaters/selectdevs.h"

namespace ondix {

namespace {

std::string optionsText(int latencyMs) {
  std::vector<std::string> words = loopLatencyWords(latencyMs);
  return words[0] + " " + words[1];
}

}  // namespace

void LoopRepeaterKind::launchLine(const LaunchLine& line, IncludeDefaults defaults) const {
  if (!line.others.empty())
    throw corekit::SyntaxError("A loop takes a source, a sink, --latency MS and a name; not \"" +
                               line.others.front() + "\"");
  std::optional<int> typed = loopLatencyOf(line.options);
  int latency = typed                              ? *typed
                : defaults == IncludeDefaults::Yes ? defaultLoopLatency(corekit::conf().merged())
                                                   : kDefaultLoopLatencyMs;
  // Every endpoint is a device of the server: files and pipes are SoX's.
  auto devices = selectDevs(line.source, line.destination, *this);
  if (!devices) return;
  LoopSettings loop{line.name, devices->source, devices->destination, latency};
  launch(loop);
  if (!loop.name.empty())
    saveRepeater(
        loop.name, "Loop",
        {{"Input", loop.source}, {"Output", loop.sink}, {"Options", optionsText(latency)}});
}

void LoopRepeaterKind::launchSaved(const std::string& name, const std::string&,
                                   const corekit::IniSection& entry,
                                   const std::vector<std::string>& temporaryOptions) const {
  std::vector<std::string> saved = corekit::splitArgs(entry.value("Options").value_or(""));
  int latency = loopLatencyOf(saved).value_or(kDefaultLoopLatencyMs);
  latency = loopLatencyOf(temporaryOptions).value_or(latency);
  launch(LoopSettings{name, entry.at("Input"), entry.at("Output"), latency});
}

std::string LoopRepeaterKind::defaultsText(const corekit::IniSection& config,
                                           const std::string&) const {
  return optionsText(defaultLoopLatency(config));
}

std::string LoopRepeaterKind::changeDefaults(corekit::IniSection& user, const corekit::IniSection&,
                                             const std::string&,
                                             const std::vector<std::string>& words) const {
  return optionsText(storeLoopDefaults(user, words));
}

std::string LoopRepeaterKind::shortcutHelp(const std::string&) const {
  return "Launch a loop repeater: the sound server's own loopback from a source to a sink "
         "(Linux).\n"
         "loop [<source> [<sink>]] [--latency MS] [:<name>]\n"
         "Devices are chosen as for SoX (a part of a name, a monitor, a numbered choice when "
         "several match or none is given). --latency is the delay the loop aims at, in "
         "milliseconds (default from [DefaultLoopOptions], else " +
         std::to_string(kDefaultLoopLatencyMs) + "; defaults Loop --latency MS sets it).";
}

}  // namespace ondix
