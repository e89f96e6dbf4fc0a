// Decoding a saved pad file: editors save in UTF-8 (with or without byte-order mark),
// UTF-16 with byte-order mark, or, on Windows, the system's code page.
#include <cstdio>

#include "corekit/controlpad.h"
#include "corekit/errors.h"
#include "platform/codepage.h"
#include "platform/utf8.h"

namespace corekit {

namespace {

// Offset of the first byte that is not part of well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), or npos.
size_t firstInvalidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // Bytes 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only start overlong
    // forms, so none of them may lead.
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      // The second byte alone decides the special cases: after E0 or F0 a low one means an
      // overlong form, after ED a high one a surrogate, after F4 a high one a value above
      // U+10FFFF.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    for (size_t k = 1; k <= need; ++k) {
      // A character cut off by the end of the text is reported at its lead byte, as is one with a
      // wrong later byte.
      if (i + k >= s.size()) return i;
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) return i;
    }
    i += need + 1;
  }
  return std::string_view::npos;
}

std::string byteHex(unsigned char b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

size_t lineNumberAt(std::string_view s, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset; ++i) {
    // Counts LF, CR LF and a lone CR as one line end each; the CR of a pair is passed over and its
    // LF counts.
    if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n'))) ++line;
  }
  return line;
}

enum class ByteOrder { Little, Big };

std::string decodeUtf16(std::string_view bytes, ByteOrder order) {
  if (bytes.size() % 2 != 0)
    throw ValueError("The saved file is not complete UTF-16 text (an odd number of bytes)");
  auto unit = [&](size_t i) -> char32_t {
    unsigned char a = static_cast<unsigned char>(bytes[i]);
    unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
    return order == ByteOrder::Little ? (a | (b << 8)) : ((a << 8) | b);
  };
  std::string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        platform::appendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
        i += 2;
        continue;
      }
    }
    // Reached by a low half without a high one before it, and by a high half at the end or before
    // any other unit.
    if (u >= 0xD800 && u <= 0xDFFF)
      throw ValueError("The saved file is not valid UTF-16 text (an unpaired surrogate on line " +
                       std::to_string(lineNumberAt(out, out.size())) + ")");
    platform::appendUtf8(u, out);
  }
  return out;
}

}  // namespace

std::string decodePadFile(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    std::string_view rest = bytes.substr(3);
    // The mark settles the encoding, so bad bytes are an error here and the system's code page is
    // not tried.
    size_t bad = firstInvalidUtf8(rest);
    if (bad != std::string_view::npos)
      throw ValueError("The saved file is marked as UTF-8 but is not (byte " +
                       byteHex(static_cast<unsigned char>(rest[bad])) + " on line " +
                       std::to_string(lineNumberAt(rest, bad)) + ")");
    return std::string(rest);
  }
  if (bytes.starts_with("\xFF\xFE")) return decodeUtf16(bytes.substr(2), ByteOrder::Little);
  if (bytes.starts_with("\xFE\xFF")) return decodeUtf16(bytes.substr(2), ByteOrder::Big);
  // UTF-8 goes before the code page because its bytes could also pass as code page text and come
  // out as wrong letters.
  size_t bad = firstInvalidUtf8(bytes);
  if (bad == std::string_view::npos) return std::string(bytes);
  if (auto converted = platform::systemCodePageToUtf8(bytes)) return *converted;
  throw ValueError("The saved file is not UTF-8 text (byte " +
                   byteHex(static_cast<unsigned char>(bytes[bad])) + " on line " +
                   std::to_string(lineNumberAt(bytes, bad)) + "); save it as UTF-8");
}

}  // namespace corekit
