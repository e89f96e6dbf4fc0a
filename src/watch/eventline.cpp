/*
 * Filters a text byte by byte into one line, holding each blank back until a visible character
 * follows.
 */
#include "watch/eventline.h"

namespace ondix::watch {

std::string eventLine(const std::string& text) {
  std::string out;
  bool blank = false;
  auto put = [&](char c) {
    if (c == ' ') {
      // Blanks before any output are dropped, and one still pending at the end is never written.
      blank = !out.empty();
      return;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b) {  // an escape sequence: ESC [ parameters final, or ESC and one character
      if (i + 1 < text.size() && text[i + 1] == '[') {
        // Stops on the final character, which the loop's ++i then skips; an unfinished sequence
        // swallows the rest.
        i += 2;
        while (i < text.size() && !(text[i] >= '@' && text[i] <= '~')) ++i;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '\n' || c == '\r' || c == '\t' || c == ' ')
      put(' ');
    else if (c >= 0x20 && c != 0x7f)
      put(static_cast<char>(c));
  }
  return out;
}

}  // namespace ondix::watch
