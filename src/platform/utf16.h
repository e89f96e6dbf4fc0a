#pragma once
// Conversion between UTF-8 (all text inside the program) and UTF-16 (the Windows API).
// Invalid input never fails: a malformed sequence becomes U+FFFD.
#include <string>
#include <string_view>

namespace platform {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// The same for wchar_t texts, which are UTF-16 on Windows; built for Windows only.
std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view wide);

}  // namespace platform
