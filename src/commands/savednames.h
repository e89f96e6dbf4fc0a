#pragma once
// The names of the saved repeaters, for "ls --saved": one a line, for the shell's
// completion and other scripts.
#include <optional>
#include <string>
#include <vector>

namespace ondix {

inline constexpr const char* kSavedOption = "--saved";

// The names of section Repeaters of the merged configuration, in file order.
std::vector<std::string> savedRepeaterNames();

// The names when the argument text is "--saved", else nullopt. Throws CommandError when
// "--saved" comes with other words.
std::optional<std::vector<std::string>> savedNamesListing(const std::string& args);

}  // namespace ondix
