// wchar_t is UTF-16 on Windows, so the wide forms are the char16_t ones.
#include "platform/utf16.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace platform {

std::wstring toWide(std::string_view utf8) {
  std::u16string w = utf8ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

std::string fromWide(std::wstring_view wide) {
  return utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace platform
