/*
 * Splits text into words in a single pass and writes words back so that splitArgs reads the same
 * words again. shellQuote and quoteWord are two styles of that reverse step, the first with single
 * quotes and the second with double quotes. A character that gains a special meaning in splitArgs
 * must also be quoted by both, or the round trip breaks.
 */
#include "corekit/argsplit.h"

#include <cctype>

#include "corekit/errors.h"

namespace corekit {

namespace {
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isSafe(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Bytes of non-ASCII characters are refused before isalnum, whose answer for them depends on the
  // locale.
  if (u >= 0x80) return false;
  return std::isalnum(u) || std::string_view("_%+=:,./-@").find(c) != std::string_view::npos;
}
}  // namespace

std::vector<std::string> splitArgs(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty quoted word from no word at all: a '' b gives three words, the middle one
  // empty.
  bool inWord = false;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (isSeparator(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) throw ValueError("No closing quotation");
      // Appends rather than starting a word, so quoted and bare pieces that touch join: a'b c'd is
      // the one word "ab cd".
      word.append(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) throw ValueError("No closing quotation");
        char d = text[i];
        if (d == '"') {
          ++i;
          break;
        }
        // Before any other character the backslash stays as text, so "a\b" keeps all three
        // characters.
        if (d == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
          word.push_back(text[i + 1]);
          i += 2;
          continue;
        }
        word.push_back(d);
        ++i;
      }
    } else if (c == '\\') {
      if (i + 1 >= text.size()) throw ValueError("No escaped character");
      word.push_back(text[i + 1]);
      i += 2;
    } else {
      word.push_back(c);
      ++i;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string shellQuote(std::string_view word) {
  if (word.empty()) return "''";
  bool safe = true;
  for (char c : word) safe = safe && isSafe(c);
  if (safe) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    // A single quote cannot stand inside single quotes, so they are closed, the quote is written
    // in double quotes, and they open again: it's becomes 'it'"'"'s'.
    if (c == '\'')
      out += "'\"'\"'";
    else
      out.push_back(c);
  }
  out += "'";
  return out;
}

namespace {
// Wider than what splitArgs separates on: a vertical tab or form feed also gets a word quoted.
bool isWhite(char c) { return isSeparator(c) || c == '\v' || c == '\f'; }

bool needsQuotes(std::string_view word) {
  if (word.empty() || std::string_view("!+#;").find(word.front()) != std::string_view::npos)
    return true;
  for (char c : word)
    if (isWhite(c) || std::string_view("'\"\\|<>").find(c) != std::string_view::npos) return true;
  return false;
}
}  // namespace

std::string quoteWord(std::string_view word) {
  if (!needsQuotes(word)) return std::string(word);
  std::string out = "\"";
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    // Closes the quotes, writes the escaped character bare and opens them again: a #b becomes "a
    // "\#"b", which splitArgs joins back into one word.
    if ((c == '#' || c == ';') && i > 0 && isWhite(word[i - 1])) {
      out += "\"\\";
      out += c;
      out += '"';
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

std::string shellJoin(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    // An empty first word is written as '', so an empty out means that no word has been written
    // yet.
    if (!out.empty()) out.push_back(' ');
    out += shellQuote(w);
  }
  return out;
}

}  // namespace corekit
