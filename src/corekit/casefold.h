#pragma once
// Letter case folding by the Unicode simple case folding rules, for every place where the
// shell ignores letter case: "Désk" and "DÉSK" fold alike, as do "Ärger" and "ärger".
#include <string>
#include <string_view>

namespace corekit {

// The code point's simple case folding (itself when it has none).
char32_t casefold(char32_t c);

// The UTF-8 text with every code point folded; bytes that are no valid UTF-8 stay as they
// are. ASCII letters fold to lower case, so ASCII text reads as its lower-case form.
std::string casefold(std::string_view text);

// Whether the two texts are equal, letter case ignored.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Whether `part` occurs in `text`, letter case ignored.
bool containsIgnoringCase(std::string_view text, std::string_view part);

}  // namespace corekit
