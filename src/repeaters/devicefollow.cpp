/*
 * Turns the device name of an endpoint into the name a launch should open, from the identity
 * stored under it and the system's current device list. followDevice leads: rememberedDeviceNow
 * has findDevice match the stored identity against the list, and the verdict decides between
 * keeping the name, switching to another, asking, or throwing. A list that cannot be read counts
 * as no knowledge, so the name then passes through as typed. In followDevice an identity is
 * written only once a choice or a move is settled.
 */
#include "repeaters/devicefollow.h"

#include <algorithm>
#include <vector>

#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "repeaters/audiodevices.h"
#include "repeaters/devicememory.h"

namespace ondix {

namespace {

// An unreadable list becomes nullopt rather than an empty list, so rememberedDeviceNow can tell
// "unknown" from "the device is gone".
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

std::vector<IdentifiedDevice> devicesNamed(const std::string& name, platform::Direction direction) {
  std::vector<IdentifiedDevice> named;
  if (auto devices = devicesNow(direction))
    for (auto& device : *devices)
      if (device.name == name) named.push_back(std::move(device));
  return named;
}

void checkOpenedByName(const IdentifiedDevice& chosen,
                       const std::vector<IdentifiedDevice>& devices) {
  auto first = std::find_if(devices.begin(), devices.end(),
                            [&](const IdentifiedDevice& d) { return d.name == chosen.name; });
  // Identity, not position, is compared: of two devices named "A" with identities "port 1" and
  // "port 2", choosing the first passes and choosing the second throws.
  if (first == devices.end() || first->identity == chosen.identity) return;
  throw corekit::CommandError(
      (chosen.fullName.empty() ? chosen.name : chosen.fullName) + " cannot be opened: " +
      (first->fullName.empty() ? first->name : first->fullName) + " has the same name, " +
      chosen.name + ", and comes first, so a repeater would open that one; rename one of them");
}

namespace {

// The device of a name several devices share, when nothing is remembered for it: a
// numbered choice showing their whole names (a refusal where no question may be asked).
std::optional<std::string> chooseSharedName(const std::vector<IdentifiedDevice>& named,
                                            platform::Direction direction) {
  // front() needs a non-empty list; followDevice calls this with two or more entries, all of one
  // name.
  const std::string& name = named.front().name;
  // Their whole names tell them apart.
  auto chosen = corekit::selectMatch<IdentifiedDevice>(
      named, shownName,
      corekit::SelectOptions{"Select the " + platform::deviceChoiceName(direction),
                             corekit::Multiple::No, corekit::AskOnSingle::No});
  if (chosen.empty()) return std::nullopt;
  // The check comes before the write, so a refused choice leaves nothing remembered.
  checkOpenedByName(chosen.front(), named);
  rememberIdentity(name, direction, chosen.front().identity);
  return name;
}

}  // namespace

std::optional<std::string> followDevice(const std::string& name, platform::Direction direction,
                                        const std::string& repeater) {
  auto found = rememberedDeviceNow(name, direction);
  if (!found) {
    std::vector<IdentifiedDevice> named = devicesNamed(name, direction);
    // Zero or one entry returns the name unchanged, which also covers a list that cannot be read.
    return named.size() > 1 ? chooseSharedName(named, direction) : name;
  }
  std::string identity = rememberedIdentity(name, direction);
  std::string who = repeater.empty() ? "" : repeater + ": ";
  switch (found->whereabouts) {
    case Whereabouts::AsNamed:
    // Neither case touches the memory: a device that is merely unplugged keeps its entry and can
    // be found again later.
    case Whereabouts::Gone: return name;
    case Whereabouts::Replaced:
      throw corekit::CommandError(
          who + name + " is another device now, not the one launched on it (" + identity +
          "); \"devices forget " + name + "\" lets repeaters use it");
    case Whereabouts::Shadowed:
      // The shared name can differ from the one asked for: if "cable1" came back as the second
      // "cable2", names holds "cable2" and the message says "listed as cable2".
      throw corekit::CommandError(
          who + "the device launched on " + name + " (" + identity + ") is listed " +
          (found->names.front() == name ? "" : "as " + found->names.front() + " ") +
          "after another device of that name, which a repeater would open instead; rename "
          "one of them");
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
      // Narrowed to the one chosen, so the code after the switch treats it like Moved.
      found->names = chosen;
      break;
    }
  }
  const std::string& now = found->names.front();
  corekit::msgText(who + name + " is now " + now + ", the same device (" + identity + ")");
  // The identity is added under the new name and the entry under the old name is not removed, so a
  // later launch by the old name can follow the device again.
  rememberIdentity(now, direction, identity);
  return now;
}

std::optional<IdentifiedDevice> deviceNow(const std::string& name, platform::Direction direction) {
  auto devices = devicesNow(direction);
  if (devices)
    for (const auto& device : *devices)
      if (device.name == name) return device;
  return std::nullopt;
}

std::string identityNow(const std::string& name, platform::Direction direction) {
  auto device = deviceNow(name, direction);
  return device ? device->identity : "";
}

void rememberDevice(const std::string& name, platform::Direction direction) {
  // rememberIdentity drops an empty identity, so a device that is unplugged now does not overwrite
  // its earlier entry.
  rememberIdentity(name, direction, identityNow(name, direction));
}

}  // namespace ondix
