/*
 * Converts code page bytes to UTF-8 by way of UTF-16.
 */
#include <windows.h>

#include "platform/codepage.h"
#include "platform/utf16.h"

namespace platform {

std::optional<std::string> systemCodePageToUtf8(std::string_view bytes) {
  // MultiByteToWideChar fails on a zero length, so empty input is answered first.
  if (bytes.empty()) return std::string();
  // Without an output buffer this call only measures.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return fromWide(wide);
}

}  // namespace platform
