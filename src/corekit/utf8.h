#pragma once
// UTF-8 encoding of single code points.
#include <string>

namespace corekit {

// Appends the UTF-8 bytes of a code point (1 to 4 bytes; no check for surrogates).
void appendUtf8(char32_t cp, std::string& out);

}  // namespace corekit
