// The loop kind's part in the commands: launching from a line or a saved entry, its
// defaults and its shortcut's help.
#include <filesystem>
#include <system_error>

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "loop/loopdefaults.h"
#include "loop/loopoptions.h"
#include "loop/looprepeater.h"
#include "repeaters/delaybound.h"
#include "repeaters/savedrepeaters.h"
#include "repeaters/selectdevs.h"

namespace ondix {

namespace {

std::string optionsText(int latencyMs, std::optional<int> boundMs = std::nullopt) {
  std::vector<std::string> words = loopLatencyWords(latencyMs);
  std::string text = words[0] + " " + words[1];
  if (boundMs) text += " " + std::string(kDelayBoundOption) + " " + std::to_string(*boundMs);
  return text;
}

// The one device of `devices` whose name holds `spec` (letter case ignored), as a launch
// takes it without a question; `spec` itself when none or several do.
std::string resolvedDevice(const std::string& spec, const std::vector<std::string>& devices) {
  const std::string* only = nullptr;
  for (const std::string& device : devices) {
    if (!corekit::containsIgnoringCase(device, spec)) continue;
    if (only) return spec;
    only = &device;
  }
  return only ? *only : spec;
}

// What a word that is no device of the server may be meant as: SoX's endpoints.
bool looksLikeSoXEndpoint(const std::string& spec) {
  std::error_code error;
  return spec.starts_with('-') || spec.find('/') != std::string::npos ||
         std::filesystem::exists(spec, error);
}

// Chooses the devices as SoX does, but says that a loop joins two devices where a word
// matches none and reads as a file or one of SoX's own endpoints (-d, -n, -).
std::optional<ChosenDevices> selectLoopDevices(const LaunchLine& line, const DeviceLister& kind) {
  try {
    return selectDevs(line.source, line.destination, kind, {}, line.name);
  } catch (const corekit::CommandError& e) {
    if (!std::string_view(e.what()).starts_with("No matches found")) throw;
    for (const std::string* spec : {&line.source, &line.destination})
      if (!spec->empty() && looksLikeSoXEndpoint(*spec))
        throw corekit::CommandError(
            "No matches found for \"" + *spec +
            "\": a loop joins two devices of the sound server, a source and a sink; files, "
            "pipes and SoX's own -d and -n are for sox");
    throw;
  }
}

}  // namespace

LaunchLine LoopRepeaterKind::canonicalLine(LaunchLine line) const {
  line.options = canonicalOptions(std::move(line.options));
  auto resolve = [&](std::string& spec, std::vector<std::string> (DeviceLister::*list)() const) {
    if (spec.empty()) return;
    try {
      spec = resolvedDevice(translateSpecialDeviceNames(spec), (this->*list)());
    } catch (const std::exception&) {
      // No device list: the words stay as written, and a launch says why.
    }
  };
  resolve(line.source, &DeviceLister::sourceDevices);
  resolve(line.destination, &DeviceLister::destinationDevices);
  return line;
}

void LoopRepeaterKind::launchLine(const LaunchLine& line, IncludeDefaults defaults) const {
  if (!line.others.empty())
    throw corekit::SyntaxError("A loop takes a source, a sink, --latency MS and a name; not \"" +
                               line.others.front() + "\"");
  std::optional<int> typed = loopLatencyOf(line.options);
  int latency = typed                              ? *typed
                : defaults == IncludeDefaults::Yes ? defaultLoopLatency(corekit::conf().merged())
                                                   : kDefaultLoopLatencyMs;
  std::optional<int> bound = delayBoundOption(line.options);
  if (!bound) configuredDelayBound();  // a bad setting is refused before the launch
  checkLoopName(line.name);
  // Every endpoint is a device of the server: files and pipes are SoX's.
  auto devices = selectLoopDevices(line, *this);
  if (!devices) return;
  LoopSettings loop{line.name, devices->source, devices->destination, latency, bound};
  launch(loop);
  if (!loop.name.empty())
    saveRepeater(
        loop.name, "Loop",
        {{"Input", loop.source}, {"Output", loop.sink}, {"Options", optionsText(latency, bound)}});
}

void LoopRepeaterKind::launchSaved(const std::string& name, const std::string&,
                                   const corekit::IniSection& entry,
                                   const std::vector<std::string>& temporaryOptions) const {
  std::vector<std::string> saved = corekit::splitArgs(entry.value("Options").value_or(""));
  int latency = loopLatencyOf(saved).value_or(kDefaultLoopLatencyMs);
  latency = loopLatencyOf(temporaryOptions).value_or(latency);
  std::optional<int> bound = delayBoundOption(temporaryOptions);
  if (!bound) bound = delayBoundOption(saved);
  if (!bound) configuredDelayBound();
  launch(LoopSettings{name, entry.at("Input"), entry.at("Output"), latency, bound});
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
         "loop [<source> [<sink>]] [--latency MS] [--delay-bound MS] [:<name>]\n"
         "Devices are chosen as for SoX (a part of a name, a monitor, a numbered choice when "
         "several match or none is given). --latency is the delay the loop aims at, in "
         "milliseconds (default from [DefaultLoopOptions], else " +
         std::to_string(kDefaultLoopLatencyMs) +
         "; defaults Loop --latency MS sets it). --delay-bound is the most delay watch lets it "
         "keep before it relaunches it (default DelayBoundMs of [Global], else " +
         std::to_string(kDefaultDelayBoundMs) + "; 0 for none).";
}

}  // namespace ondix
