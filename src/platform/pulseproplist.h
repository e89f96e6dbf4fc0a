#pragma once
// Property lists in the text form PulseAudio reads from PULSE_PROP and
// PULSE_PROP_OVERRIDE.
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The properties as `key="value" key="value"`, each value in double quotes with its
// backslashes and double quotes escaped, so that whatever a value holds (blanks, quotes,
// '=', line ends) it stays one value and adds no property. Keys are taken as they are.
std::string pulsePropertyList(const std::vector<std::pair<std::string, std::string>>& properties);

}  // namespace platform
