/*
 * Converts nothing: even empty input gives nullopt here, not an empty string.
 */
#include "platform/codepage.h"

namespace platform {

std::optional<std::string> systemCodePageToUtf8(std::string_view) { return std::nullopt; }

}  // namespace platform
