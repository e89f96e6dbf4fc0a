#pragma once
// The type words of the repeater kinds ("MME", "KS", "SoX"), the order in which commands
// that handle every type take them, and the configuration section of each type's defaults.
#include <array>
#include <string>
#include <string_view>

namespace ondix {

// The types in the order that commands handling all of them use.
inline constexpr std::array<std::string_view, 3> kTypeOrder = {"MME", "KS", "SoX"};

// The canonical type word for a word in any letter case ("sox" gives "SoX"); empty when
// the word is no type.
std::string typeWord(std::string_view word);

// "Default" + type + "Options", the section of a type's default options.
std::string defaultsSection(std::string_view type);

}  // namespace ondix
