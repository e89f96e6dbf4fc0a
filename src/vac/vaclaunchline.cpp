// The VAC kind's part in the commands: launching from a line or a saved entry, and its
// defaults.
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "repeaters/savedrepeaters.h"
#include "repeaters/selectdevs.h"
#include "vac/vacdefaults.h"
#include "vac/vacoptions.h"
#include "vac/vacrepeater.h"

namespace ondix {

namespace {

// The title a launched Audio Repeater gets: the name, a colon and the type word.
void setWindowName(VACOptions& opts, const std::string& name, const std::string& type) {
  opts.set("WindowName", name + ":" + type);
}

// Closes a repeater whose launch failed; the failure that led here is the one reported.
void closeAfterFailure(VACRepeater& repeater) {
  try {
    repeater.close();
  } catch (const corekit::Error&) {
  }
}

}  // namespace

void VACRepeaterKind::launchLine(const LaunchLine& line, IncludeDefaults defaults) const {
  const std::string& type = line.type;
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
  if (!extra.empty()) throw corekit::SyntaxError("Too many non-option parameters");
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
    if (endpoints) opts.set("AutoStart");
    launch(type, opts, endpoints ? LaunchShown::Minimised : LaunchShown::ProgramDefault);
    return;
  }

  std::shared_ptr<VACRepeater> repeater = launch(type, opts, LaunchShown::Minimised);
  try {
    auto devices = selectDevs(source, line.destination, *repeater);
    if (!devices) {
      repeater->close();
      return;
    }
    repeater->setRawSource(devices->source);
    repeater->setRawDestination(devices->destination);
    repeater->setRunning(true);
    if (!name.empty()) {
      opts.set("Input", devices->source);
      opts.set("Output", devices->destination);
      opts.remove("WindowName");
      saveRepeater(name, type, {{"Options", opts.text()}});
    }
  } catch (...) {
    closeAfterFailure(*repeater);
    throw;
  }
}

void VACRepeaterKind::launchSaved(const std::string& name, const std::string& type,
                                  const corekit::IniSection& entry,
                                  const std::vector<std::string>& temporaryOptions) const {
  VACOptions opts(entry.value("Options").value_or(""));
  opts.add(temporaryOptions);
  opts.clean();
  // Its devices followed to where they are now, as a SoX repeater's are.
  for (auto [key, direction] : {std::pair{"Input", platform::Direction::Input},
                                std::pair{"Output", platform::Direction::Output}}) {
    std::string device = opts.get(key).value_or("");
    if (device.empty()) continue;
    std::optional<std::string> now = followedDevice(name, device, direction);
    if (!now) return;
    opts.set(key, *now);
  }
  setWindowName(opts, name, type);
  opts.set("AutoStart");
  launch(type, opts, LaunchShown::Minimised);
}

std::string VACRepeaterKind::defaultsText(const corekit::IniSection& config,
                                          const std::string& type) const {
  return defaultVACOptions(config, type).text();
}

std::string VACRepeaterKind::changeDefaults(corekit::IniSection& user,
                                            const corekit::IniSection& config,
                                            const std::string& type,
                                            const std::vector<std::string>& words) const {
  VACOptions opts = defaultVACOptions(config, type);
  std::vector<std::string> removed;
  for (const std::string& word : words) {
    if (word.starts_with("-")) {
      removed.push_back(removedOption(word));
      opts.remove(removed.back());
    } else {
      opts.add(std::vector<std::string>{word});
    }
  }
  opts.clean();
  storeVACDefaults(user, type, opts, removed);
  return opts.text();
}

std::string VACRepeaterKind::shortcutHelp(const std::string& type) const {
  if (type == "KS")
    return "Launch a kernel streaming (KS) repeater.\n"
           "Shortcut for launch KS; see launch for details.";
  return "Launch a Windows MultiMedia (MME) repeater.\n"
         "Shortcut for launch MME; see launch for details.";
}

EndpointWait VACRepeaterKind::endpointWait(const std::string&, const std::string&) const {
  return EndpointWait::DeviceOnceListed;
}

std::string VACRepeaterKind::deviceNameOf(const std::string& type, const std::string& spec) const {
  return ondix::translateSpecialDeviceNames(spec, Direction::Forward, cableNamingOf(type));
}

}  // namespace ondix
