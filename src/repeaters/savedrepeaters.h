#pragma once
// The saved repeaters: section Repeaters of the configuration, one sub-section per name
// with its Type and the kind's own keys.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audiodev.h"

namespace corekit {
class IniSection;
}

namespace ondix {

inline constexpr const char* kRepeatersSection = "Repeaters";

// Saves (or replaces) the entry `name` of a repeater just launched in the user file, under
// the user file's lock: Type = `type`, then `items` as keys and values in their order.
// Throws IOError "The repeater <name> runs, but it was not saved: <why>" when the file
// cannot be changed.
void saveRepeater(const std::string& name, const std::string& type,
                  const std::vector<std::pair<std::string, std::string>>& items);

// Entry `entry` of saved repeater `name` with its Input and Output devices followed to
// where they are now and remembered (devicefollow.h); nullopt when a choice among devices
// came back empty. Throws what followDevice throws.
std::optional<corekit::IniSection> followedEntry(const std::string& name,
                                                 const corekit::IniSection& entry);

// The device saved repeater `name` uses for its endpoint `device` of direction
// `direction`: followed to where it is now and remembered (devicefollow.h); nullopt when a
// choice among devices came back empty. Throws what followDevice throws.
std::optional<std::string> followedDevice(const std::string& name, const std::string& device,
                                          platform::Direction direction);

}  // namespace ondix
