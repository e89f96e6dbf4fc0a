#pragma once
// Text in the system's legacy code page.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Bytes in the system's code page (Windows: the ANSI code page, CP_ACP) as UTF-8; nullopt
// where there is no such code page (POSIX, where text is taken as UTF-8) or the bytes do
// not convert.
std::optional<std::string> systemCodePageToUtf8(std::string_view bytes);

}  // namespace platform
