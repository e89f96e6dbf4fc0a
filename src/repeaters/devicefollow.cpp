#include "repeaters/devicefollow.h"

#include <vector>

#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "repeaters/audiodevices.h"
#include "repeaters/devicememory.h"

namespace ondix {

namespace {

std::optional<std::vector<IdentifiedDevice>> devicesNow(platform::Direction direction) {
  try {
    return identifiedDeviceList(direction);
  } catch (const corekit::Error&) {
    return std::nullopt;  // the launch itself says why the devices cannot be had
  }
}

}  // namespace

std::optional<FoundDevice> rememberedDeviceNow(const std::string& name,
                                               platform::Direction direction) {
  std::string identity = rememberedIdentity(name, direction);
  if (identity.empty()) return std::nullopt;
  auto devices = devicesNow(direction);
  if (!devices) return std::nullopt;
  return findDevice(name, identity, *devices);
}

std::optional<std::string> followDevice(const std::string& name, platform::Direction direction,
                                        const std::string& repeater) {
  auto found = rememberedDeviceNow(name, direction);
  if (!found) return name;
  std::string identity = rememberedIdentity(name, direction);
  std::string who = repeater.empty() ? "" : repeater + ": ";
  switch (found->whereabouts) {
    case Whereabouts::AsNamed:
    case Whereabouts::Gone: return name;
    case Whereabouts::Replaced:
      throw corekit::CommandError(
          who + name + " is another device now, not the one launched on it (" + identity +
          "); \"devices forget " + name + "\" lets repeaters use it");
    case Whereabouts::Moved: break;
    case Whereabouts::Ambiguous: {
      if (corekit::NoQuestions::active()) {
        std::string names;
        for (const auto& n : found->names) names += (names.empty() ? "" : ", ") + n;
        throw corekit::CommandError(
            who + name + " is gone and " + std::to_string(found->names.size()) +
            " devices are the same device (" + identity + "): " + names + "; name the one to use");
      }
      auto chosen = corekit::selectMatch(
          found->names,
          corekit::SelectOptions{"Select the device that was " + name + " (" + identity + ")",
                                 corekit::Multiple::No, corekit::AskOnSingle::No});
      if (chosen.empty()) return std::nullopt;
      found->names = chosen;
      break;
    }
  }
  const std::string& now = found->names.front();
  corekit::msgText(who + name + " is now " + now + ", the same device (" + identity + ")");
  rememberIdentity(now, direction, identity);
  return now;
}

std::string identityNow(const std::string& name, platform::Direction direction) {
  auto devices = devicesNow(direction);
  if (devices)
    for (const auto& device : *devices)
      if (device.name == name) return device.identity;
  return {};
}

void rememberDevice(const std::string& name, platform::Direction direction) {
  rememberIdentity(name, direction, identityNow(name, direction));
}

}  // namespace ondix
