#pragma once
// UTF-8 encoding and decoding of single code points, the one copy for every layer.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Appends the UTF-8 bytes of a code point (1 to 4 bytes; no check for surrogates).
void appendUtf8(char32_t cp, std::string& out);

// The length of the valid, shortest-form UTF-8 sequence that starts at byte `i` of `text`
// (1 to 4), with its code point in `cp`; 0 when the bytes there start none (a stray
// continuation byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
std::size_t utf8SequenceAt(std::string_view text, std::size_t i, char32_t& cp);

// The first code point of a byte that starts no valid sequence in `decodeUtf8Lossless`:
// such a byte b stands for itself as kRawByteBase + b (U+DC80..U+DCFF), which no valid
// text holds, so that encoding gives back the same bytes.
constexpr char32_t kRawByteBase = 0xDC00;
// The code points of UTF-8 text, every byte outside a valid sequence kept as above.
std::u32string decodeUtf8Lossless(std::string_view text);

}  // namespace platform
