/*
 * Writes launched repeaters to the user file and brings the device names of saved entries up to
 * date. followedEntry works on a copy and passes each endpoint through followedDevice; the updated
 * names go back to the caller and are not saved here.
 */
#include "repeaters/savedrepeaters.h"

#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "repeaters/devicefollow.h"

namespace ondix {

void saveRepeater(const std::string& name, const std::string& type,
                  const std::vector<std::pair<std::string, std::string>>& items) {
  try {
    corekit::conf().changeUserFile([&](corekit::IniSection& user) {
      corekit::IniSection& entry = user.setdefault(kRepeatersSection).setdefault(name);
      entry.set("Type", type);
      for (const auto& [key, value] : items) entry.set(key, value);
    });
  } catch (const corekit::Error& e) {
    // The launch has already happened, so the message must say that the repeater runs even though
    // saving failed.
    throw corekit::IOError("The repeater " + name + " runs, but it was not saved: " + e.what());
  }
}

std::optional<corekit::IniSection> followedEntry(const std::string& name,
                                                 const corekit::IniSection& entry) {
  // Remembering may re-read the user file, and with it the tree `entry` belongs to: only
  // the copy is read from here on.
  corekit::IniSection followed = entry;
  for (auto [key, direction] : {std::pair{"Input", platform::Direction::Input},
                                std::pair{"Output", platform::Direction::Output}}) {
    std::optional<std::string> device = followed.value(key);
    // An entry without this endpoint, or with an empty one, has nothing to follow.
    if (!device || device->empty()) continue;
    std::optional<std::string> now = followedDevice(name, *device, direction);
    // One empty choice gives up the whole entry; after an empty Input choice, Output is not looked
    // at.
    if (!now) return std::nullopt;
    if (*now != *device) followed.set(key, *now);
  }
  return followed;
}

std::optional<std::string> followedDevice(const std::string& name, const std::string& device,
                                          platform::Direction direction) {
  std::optional<std::string> now = followDevice(device, direction, name);
  // Only a device still found under the given name is remembered here.
  if (now && *now == device) rememberDevice(device, direction);
  return now;
}

}  // namespace ondix
