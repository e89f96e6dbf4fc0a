// The INI text of configuration trees: parsing and writing.
#include "corekit/inifile.h"

#include <string_view>

#include "corekit/errors.h"

namespace corekit {

namespace {

// Turns INI text into an IniSection tree and back. parseIni cuts the text into lines, hands each
// to readHeading or readEntry, which take quoted parts through readQuoted, and stores the results
// through two pointers into the growing tree. The line readers throw BadLine with a bare reason,
// and parseIni turns that into a SyntaxError with its place. writeIni goes the other way: its
// helpers leave a text bare only when the readers would give it back unchanged, so a syntax change
// on one side needs its match on the other.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// The cast matters where char is signed: the bytes of UTF-8 letters would be negative there, count
// as control characters and be written as \x escapes.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A reason for refusing a line; parseIni adds the source and line number.
struct BadLine {
  std::string reason;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at s[pos] == '"'; leaves pos after the closing quote. A
// backslash that starts none of the known escapes stands for itself.
std::string readQuoted(std::string_view s, size_t& pos) {
  std::string out;
  bool escapedQuote = false;
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    // A backslash that ends the line has nothing to escape, so it is kept as text and the quote
    // then counts as unclosed.
    if (c != '\\' || pos + 1 == s.size()) {
      out += c;
      continue;
    }
    switch (char e = s[pos + 1]) {
      // Remembered for the error text alone: in "C:\dir\" the last quote is taken as escaped, and
      // the longer message explains why the text never closed.
      case '"': escapedQuote = true; [[fallthrough]];
      case '\\': out += e; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      // Needs exactly two hex digits: \x41 gives 4 * 16 + 1 = 65, 'A'. Two steps here, one after
      // the switch and one by the loop pass all four characters.
      case 'x': {
        int hi = pos + 2 < s.size() ? hexDigit(s[pos + 2]) : -1;
        int lo = pos + 3 < s.size() ? hexDigit(s[pos + 3]) : -1;
        if (hi < 0 || lo < 0) {
          out += c;
          continue;
        }
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      // Continuing skips the extra step below, so the character after the backslash is read again
      // as ordinary text: \P gives both characters.
      default: out += c; continue;
    }
    ++pos;
  }
  throw BadLine{escapedQuote ? "unclosed quote (\\\" is a quote inside the text; a backslash "
                               "before the closing quote is written \\\\)"
                             : "unclosed quote"};
}

// A section heading: "[name]" (depth 1) or "[[name]]" (depth 2), the name bare or quoted.
std::string readHeading(std::string_view line, int depth) {
  const std::string_view close = depth == 1 ? "]" : "]]";
  std::string_view rest = trim(line.substr(depth));
  std::string name;
  if (!rest.empty() && rest.front() == '"') {
    size_t pos = 0;
    name = readQuoted(rest, pos);
    if (trim(rest.substr(pos)) != close)
      throw BadLine{"expected '" + std::string(close) + "' after the quoted name"};
    return name;
  }
  // Only the tail is checked, so the bare heading [a]b] has the name a]b. Text after the closing
  // bracket, such as a comment, is refused.
  if (rest.size() < close.size() || rest.substr(rest.size() - close.size()) != close)
    throw BadLine{"expected '" + std::string(close) + "' at the end of the heading"};
  name = trim(rest.substr(0, rest.size() - close.size()));
  if (name.empty()) throw BadLine{"empty section name"};
  return name;
}

// An entry "key = value", either side bare or quoted.
std::pair<std::string, std::string> readEntry(std::string_view line) {
  std::string key;
  std::string_view rest;
  if (line.front() == '"') {
    size_t pos = 0;
    key = readQuoted(line, pos);
    rest = trim(line.substr(pos));
    if (rest.empty() || rest.front() != '=') throw BadLine{"expected '=' after the quoted key"};
  } else {
    // The first '=' splits the line: a = b = c gives the key a and the value b = c. A key that
    // contains '=' must therefore be quoted.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) throw BadLine{"expected 'key = value'"};
    key = trim(line.substr(0, eq));
    if (key.empty()) throw BadLine{"missing key before '='"};
    rest = line.substr(eq);
  }
  // Both branches leave rest starting at the '=', which is dropped here. Nothing after it means an
  // empty value.
  rest = trim(rest.substr(1));
  if (rest.empty() || rest.front() != '"') return {key, std::string(rest)};
  size_t pos = 0;
  std::string value = readQuoted(rest, pos);
  if (pos != rest.size()) throw BadLine{"text after the closing quote"};
  return {key, value};
}

std::string quoted(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (isControl(c)) {
          unsigned char u = static_cast<unsigned char>(c);
          // Two digits are written even for small values, as readQuoted demands: byte 0x1f becomes
          // \x1f, byte 1 becomes \x01.
          out += "\\x";
          out += hex[u >> 4];
          out += hex[u & 15];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

bool hasControl(std::string_view s) {
  for (char c : s)
    if (isControl(c)) return true;
  return false;
}

// Whether a text read bare gives back itself.
bool readsBackBare(std::string_view s) {
  return !hasControl(s) && trim(s) == s && (s.empty() || s.front() != '"');
}

std::string valueText(std::string_view v) { return readsBackBare(v) ? std::string(v) : quoted(v); }

std::string keyText(std::string_view k) {
  // An empty key is refused when bare, '=' would end the key early, and a leading '[', '#' or ';'
  // would make the line a heading or a comment.
  bool bare = !k.empty() && readsBackBare(k) && k.find('=') == std::string_view::npos &&
              std::string_view("[#;").find(k.front()) == std::string_view::npos;
  return bare ? std::string(k) : quoted(k);
}

std::string nameText(std::string_view n) {
  bool bare =
      !n.empty() && readsBackBare(n) && n.front() != '[' && n.find(']') == std::string_view::npos;
  return bare ? std::string(n) : quoted(n);
}

void writeValues(std::string& out, const IniSection& s) {
  for (const auto& [key, value] : s.items()) {
    out += keyText(key);
    out += value.empty() ? " =" : " = " + valueText(value);
    out += '\n';
  }
}

}  // namespace

IniSection parseIni(const std::string& text, const std::string& sourceName) {
  std::string_view rest = text;
  if (rest.substr(0, kBom.size()) == kBom) rest.remove_prefix(kBom.size());
  IniSection root;
  // top is the parent for [[...]] headings, current receives entries. Both stay valid while the
  // tree grows because setdefault returns sections that live on the heap.
  IniSection* top = nullptr;
  IniSection* current = nullptr;
  for (int lineNo = 1; !rest.empty() || lineNo == 1; ++lineNo) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    try {
      if (line.front() == '[') {
        int depth = line.size() > 1 && line[1] == '[' ? 2 : 1;
        std::string name = readHeading(line, depth);
        if (depth == 1) {
          // A repeated heading reopens the existing section, so its entries add up and a later
          // value replaces an earlier one under the same key.
          top = current = &root.setdefault(name);
        } else {
          if (!top) throw BadLine{"sub-section before any section"};
          current = &top->setdefault(name);
        }
      } else {
        auto [key, value] = readEntry(line);
        if (!current) throw BadLine{"entry before any section"};
        current->set(key, value);
      }
    } catch (const BadLine& bad) {
      throw SyntaxError(sourceName + ", line " + std::to_string(lineNo) + ": " + bad.reason);
    }
  }
  return root;
}

std::string writeIni(const IniSection& root) {
  if (!root.items().empty())
    throw ValueError("A configuration value outside any section: " + root.items().front().first);
  std::string out;
  for (const auto& [name, section] : root.sections()) {
    if (!out.empty()) out += '\n';
    out += "[" + nameText(name) + "]\n";
    // Values must precede the sub-sections: after a [[...]] heading the parser would store them in
    // that sub-section.
    writeValues(out, *section);
    for (const auto& [subName, sub] : section->sections()) {
      if (!sub->sections().empty())
        throw ValueError("Configuration nested too deeply: " + name + " / " + subName);
      out += "\n[[" + nameText(subName) + "]]\n";
      writeValues(out, *sub);
    }
  }
  return out;
}

}  // namespace corekit
