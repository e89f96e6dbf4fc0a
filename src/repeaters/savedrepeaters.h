#pragma once
// The saved repeaters: section Repeaters of the configuration, one sub-section per name
// with its Type and the kind's own keys.
#include <string>
#include <utility>
#include <vector>

namespace ondix {

inline constexpr const char* kRepeatersSection = "Repeaters";

// Saves (or replaces) the entry `name` in the user file, under the user file's lock:
// Type = `type`, then `items` as keys and values in their order.
void saveRepeater(const std::string& name, const std::string& type,
                  const std::vector<std::pair<std::string, std::string>>& items);

}  // namespace ondix
