/*
 * Launches loops from a typed line or a saved entry, and saves the named ones. Both ways settle
 * the latency, then hand a LoopSpec to the kind's launch. A typed line is saved only once that
 * launch has returned, so one that throws writes no entry.
 */
#include "loop/looplaunch.h"

#include "corekit/argsplit.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "loop/loopoptions.h"
#include "loop/looprepeater.h"
#include "repeaters/selectdevs.h"
#include "repeaters/typewords.h"

namespace ondix {

namespace {

constexpr const char* kRepeatersSection = "Repeaters";
constexpr const char* kLatencyKey = "latency";

void saveLoop(const LoopSpec& spec) {
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    // The loop's name is the entry's key, so launching another loop under the same name writes
    // over these settings.
    corekit::IniSection& entry = user.setdefault(kRepeatersSection).setdefault(spec.name);
    entry.set("Type", "Loop");
    entry.set("Input", spec.source);
    entry.set("Output", spec.sink);
    std::vector<std::string> words = loopLatencyWords(spec.latencyMs);
    // Joined by a blank because launchSavedLoop splits this text into words again.
    entry.set("Options", words[0] + " " + words[1]);
  });
}

}  // namespace

int defaultLoopLatency(const corekit::IniSection& config) {
  const corekit::IniSection* section = config.section(defaultsSection("Loop"));
  if (!section) return kDefaultLoopLatencyMs;
  int latency = kDefaultLoopLatencyMs;
  for (const auto& [key, value] : section->items()) {
    if (key != kLatencyKey)
      throw failures::ValueError("[" + defaultsSection("Loop") + "] " + key +
                                 " is no loop option (a loop takes latency)");
    latency = parseLoopLatency(value);
  }
  return latency;
}

void launchLoopLine(const LoopRepeaterKind& kind, const LaunchLine& line, int defaultLatencyMs) {
  // Refused before the devices are chosen, so a line with stray words goes no further.
  if (!line.others.empty())
    throw corekit::SyntaxError("A loop takes a source, a sink, --latency MS and a name; not \"" +
                               line.others.front() + "\"");
  int latency = loopLatencyOf(line.options).value_or(defaultLatencyMs);
  auto devices = selectDevs(line.source, line.destination, kind, NonDeviceEndpoints::NotAllowed);
  // Without chosen devices nothing is launched or saved, and no failure is raised.
  if (!devices) return;
  LoopSpec spec{line.name, devices->source, devices->destination, latency};
  kind.launch(spec);
  if (!spec.name.empty()) saveLoop(spec);
}

void launchSavedLoop(const LoopRepeaterKind& kind, const std::string& name,
                     const corekit::IniSection& entry,
                     const std::vector<std::string>& temporaryOptions) {
  std::vector<std::string> saved = corekit::splitArgs(entry.value("Options").value_or(""));
  // The temporary options win over the saved ones, and those over the built-in latency: saved 40
  // with a temporary 80 launches at 80, and the entry keeps 40.
  int latency = loopLatencyOf(saved).value_or(kDefaultLoopLatencyMs);
  latency = loopLatencyOf(temporaryOptions).value_or(latency);
  kind.launch(LoopSpec{name, entry.at("Input"), entry.at("Output"), latency});
}

}  // namespace ondix
