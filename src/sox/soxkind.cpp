// The SoX kind's part in the commands: launching from a line or a saved entry, and its
// defaults.
#include "sox/soxkind.h"

#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "platform/audiodev.h"
#include "repeaters/delaybound.h"
#include "repeaters/launchbatch.h"
#include "repeaters/savedrepeaters.h"
#include "sox/soxdefaults.h"
#include "sox/soxoptions.h"
#include "sox/soxoptionwords.h"

namespace ondix {

namespace {

// Refuses a bound on the delay that does not read, the option's or the setting's, before
// anything is started.
void checkDelayBound(const SoXOptions& opts) {
  // Only the part before the effects is searched, so an effect's word is not taken for the option.
  std::vector<std::string> options(
      opts.begin(), opts.begin() + static_cast<std::ptrdiff_t>(soxOptionPartEnd(opts.elements())));
  // The setting is read only when the option is absent, and only for the error it may raise: its
  // value is dropped here.
  if (!delayBoundOption(options)) configuredDelayBound();
}

}  // namespace

// Sorts an endpoint for selectDevs. A file-shaped name is tried as a device first only on
// platforms whose device names may look like files; elsewhere it is kept as typed, like other
// non-device endpoints.
EndpointShape soxEndpointShape(const std::string& spec) {
  if (!SoXOptions::isNonDeviceEndpoint(spec)) return EndpointShape::Device;
  if (platform::deviceNameShape() == platform::DeviceNameShape::MayLookLikeFile &&
      SoXOptions::isFileShapedEndpoint(spec))
    return EndpointShape::DeviceElseKept;
  return EndpointShape::Kept;
}

// Merges in a fixed order, defaults, then the line's options, then its other words, and checks the
// delay bound before devices are selected or a process is started.
void SoXKind::launchLine(const LaunchLine& line, IncludeDefaults defaults) const {
  SoXOptions opts;
  if (defaults == IncludeDefaults::Yes) opts = defaultSoXOptions(corekit::conf().merged());
  if (line.source.empty() || line.destination.empty())
    throw corekit::CommandError(
        "A SoX launch needs a source and a destination: launch SoX <source> <dest> "
        "[:<name>] [<options>]");
  // Options first, then the effects: an option never takes an effect as its value.
  if (!line.options.empty()) opts.add(line.options);
  opts.add(line.others);
  checkDelayBound(opts);

  auto devices = selectDevs(line.source, line.destination, *this, soxEndpointShape, line.name);
  // No selection ends the command with nothing launched and nothing saved.
  if (!devices) return;
  launch(devices->source, devices->destination, opts, line.name);
  // The entry is written only once the launch is confirmed, so a failed one leaves no saved
  // repeater. The callback may run after this method returns, so it captures copies, and it stores
  // the selected devices, not the words typed.
  if (!line.name.empty())
    LaunchBatch::whenConfirmed([name = line.name, devices = *devices, effects = opts.effects()] {
      saveRepeater(
          name, "SoX",
          {{"Input", devices.source}, {"Output", devices.destination}, {"Options", effects}});
    });
}

// Uses the entry as stored: the current defaults are not merged in, and the endpoints go to launch
// without passing through selectDevs.
void SoXKind::launchSaved(const std::string& name, const std::string&,
                          const corekit::IniSection& entry, const std::vector<std::string>&) const {
  SoXOptions opts;
  opts.add(entry.at("Options"));
  checkDelayBound(opts);
  launch(entry.at("Input"), entry.at("Output"), opts, name);
}

std::string SoXKind::defaultsText(const corekit::IniSection& config, const std::string&) const {
  return defaultSoXOptions(config).stringForm();
}

// Starts from the defaults in `config` and writes the whole merged set to `user`, not just the new
// words. The check comes before the store, so a refused value leaves `user` unchanged.
std::string SoXKind::changeDefaults(corekit::IniSection& user, const corekit::IniSection& config,
                                    const std::string&,
                                    const std::vector<std::string>& words) const {
  SoXOptions opts = defaultSoXOptions(config);
  opts.add(words);
  opts.checkOptionValues();  // stored, it would fail every launch
  storeSoXDefaults(user, opts);
  return opts.stringForm();
}

std::string SoXKind::shortcutHelp(const std::string&) const {
  return "Launch a SoX process.\n"
         "Shortcut for launch SoX; see launch for details.";
}

// The device test comes first, so a file-shaped name reaches the second test only when it is not
// already classed as a device. Unlike soxEndpointShape, this does not ask how the platform's
// device names look.
EndpointWait SoXKind::endpointWait(const std::string&, const std::string& spec) const {
  if (SoXOptions::endpoint(spec).kind == EndpointKind::Device) return EndpointWait::Device;
  if (SoXOptions::isFileShapedEndpoint(spec)) return EndpointWait::DeviceOnceListed;
  return EndpointWait::NoDevice;
}

}  // namespace ondix
