/*
 * Writes the pairs as one line of quoted properties, in their given order; no pairs give an empty
 * string.
 */
#include "platform/pulseproplist.h"

namespace platform {

std::string pulsePropertyList(const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string text;
  for (const auto& [key, value] : properties) {
    if (!text.empty()) text += ' ';
    text += key;
    text += "=\"";
    for (char c : value) {
      // The value a"b is written as "a\"b".
      if (c == '\\' || c == '"') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

}  // namespace platform
