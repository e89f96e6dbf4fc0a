#pragma once
// The type words of the registered repeater kinds ("MME", "KS", "SoX", ...), in the order
// commands that handle every type take them, and the configuration section of each type's
// defaults.
#include <string>
#include <string_view>
#include <vector>

namespace corekit {
class IniSection;
}

namespace ondix {

// Every registered kind's type words, kind by kind in registration order.
std::vector<std::string> typeOrder();

// Every registered type word in a phrase joined by `conjunction`: "MME, KS, SoX, or Loop"
// ("A or B" for two).
std::string typeList(std::string_view conjunction);

// The canonical type word for a word in any letter case ("sox" gives "SoX"); empty when
// no registered kind has the word.
std::string typeWord(std::string_view word);

// "Default" + type + "Options", the section of a type's default options.
std::string defaultsSection(std::string_view type);

// Replaces the type's defaults section in the user tree by an empty one.
void clearDefaults(corekit::IniSection& user, const std::string& type);

}  // namespace ondix
