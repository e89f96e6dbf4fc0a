// Wrapping of message text to the console's width with hanging indents.
#include <string>
#include <vector>

#include "corekit/message.h"
#include "platform/utf8.h"

namespace corekit {

namespace {

using Text = std::u32string;

using platform::kRawByteBase;

Text decode(const std::string& s) { return platform::decodeUtf8Lossless(s); }

std::string encode(const Text& t) {
  std::string out;
  for (char32_t cp : t) {
    if (cp >= kRawByteBase + 0x80 && cp <= kRawByteBase + 0xFF) {
      out.push_back(static_cast<char>(cp - kRawByteBase));
    } else {
      platform::appendUtf8(cp, out);
    }
  }
  return out;
}

bool isSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Letters for the hyphenation rule: word characters that are no digits; everything
// outside ASCII counts as a letter.
bool isLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 0x80 && c != 0xA0);
}

// Tabs to stops every 8 columns (a carriage return starts the count again), then every
// whitespace character to a blank.
Text expandWhitespace(const Text& line) {
  Text out;
  size_t column = 0;
  for (char32_t c : line) {
    if (c == '\t') {
      size_t blanks = 8 - column % 8;
      out.append(blanks, U' ');
      column += blanks;
      continue;
    }
    out.push_back(isSpace(c) ? U' ' : c);
    column = c == '\r' ? 0 : column + 1;
  }
  return out;
}

// A hyphen at `i` ends a piece of a hyphenated word when two letters (or letter, hyphen,
// letter) stand before it and a letter, an optional hyphen and a letter follow it.
bool breaksAfterHyphen(const Text& s, size_t i) {
  auto letterAt = [&](size_t k) { return k < s.size() && isLetter(s[k]); };
  bool before = (i >= 2 && letterAt(i - 2) && letterAt(i - 1)) ||
                (i >= 3 && letterAt(i - 3) && s[i - 2] == '-' && letterAt(i - 1));
  if (!before || !letterAt(i + 1)) return false;
  return letterAt(i + 2) || (i + 2 < s.size() && s[i + 2] == '-' && letterAt(i + 3));
}

// Runs of blanks, and words cut after the hyphens of hyphenated words.
std::vector<Text> chunks(const Text& s) {
  std::vector<Text> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i + 1;
    if (s[i] == ' ') {
      while (j < s.size() && s[j] == ' ') ++j;
    } else {
      while (j < s.size() && s[j] != ' ' && !(s[j - 1] == '-' && breaksAfterHyphen(s, j - 1))) ++j;
    }
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool isBlankChunk(const Text& c) { return !c.empty() && c.front() == ' '; }

// Greedy wrapping of one line's chunks; blanks at line ends and at the start of every
// output line but the first are dropped. A chunk cut over several lines is read from an
// offset, never shortened in place, so a long word costs time in proportion to its length.
std::vector<Text> wrapChunks(const std::vector<Text>& chunks, int width, const Text& indent1,
                             const Text& indent2) {
  std::vector<Text> lines;
  size_t next = 0;
  size_t offset = 0;  // code points of chunks[next] already placed on earlier lines
  auto left = [&] { return static_cast<long>(chunks[next].size() - offset); };
  while (next < chunks.size()) {
    const Text& indent = lines.empty() ? indent1 : indent2;
    long room = static_cast<long>(width) - static_cast<long>(indent.size());
    if (!lines.empty() && isBlankChunk(chunks[next])) {
      ++next;
      offset = 0;
    }
    Text line;
    long used = 0;
    while (next < chunks.size() && used + left() <= room) {
      line.append(chunks[next], offset);
      used += left();
      ++next;
      offset = 0;
    }
    if (next < chunks.size() && left() > room) {
      // A word longer than a whole line fills what is left of this one.
      size_t take = room < 1 ? 1 : static_cast<size_t>(room - used);
      if (take > 0) {
        line.append(chunks[next], offset, take);
        offset += take;
      }
      if (offset >= chunks[next].size()) {
        ++next;
        offset = 0;
      }
    }
    size_t end = line.find_last_not_of(U' ');
    line.erase(end == Text::npos ? 0 : end + 1);
    if (!line.empty()) lines.push_back(indent + line);
  }
  return lines;
}

size_t leadingWhitespace(const Text& line) {
  size_t n = 0;
  while (n < line.size() && isSpace(line[n])) ++n;
  return n;
}

}  // namespace

std::string format(const std::string& text, const Indents& indents, int width) {
  if (width <= 0) width = 79;
  std::string indent1 = indents.indent1.value_or("");
  std::string indent2 = indents.indent2   ? *indents.indent2
                        : indents.indent1 ? *indents.indent1 + "   "
                                          : "   ";
  const Text first = decode(indent1);
  const Text rest = decode(indent2);
  std::string out;
  size_t start = 0;
  while (true) {
    size_t stop = text.find('\n', start);
    Text line = decode(text.substr(start, stop == std::string::npos ? stop : stop - start));
    Text hanging = rest + Text(leadingWhitespace(line), U' ');
    std::vector<Text> wrapped = wrapChunks(chunks(expandWhitespace(line)), width, first, hanging);
    for (size_t i = 0; i < wrapped.size(); ++i) out += (i ? "\n" : "") + encode(wrapped[i]);
    if (stop == std::string::npos) break;
    out += '\n';
    start = stop + 1;
  }
  return out;
}

}  // namespace corekit
