#include "corekit/releasenotes.h"

#include <limits>
#include <optional>

#include "corekit/argsplit.h"
#include "corekit/errors.h"
#include "platform/utf8.h"

namespace corekit {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A run of digits as a number; nullopt when it does not fit.
std::optional<long long> digitsValue(const std::string& digits) {
  long long v = 0;
  for (char c : digits) {
    int d = c - '0';
    if (v > (std::numeric_limits<long long>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The revision list of the page: after the last "</h2>", before the last "</body>", from
// the first "<h3" on.
std::string revisionList(const std::string& page) {
  size_t h2 = page.rfind("</h2>");
  if (h2 == std::string::npos)
    throw LookupError("The release notes page has no level-2 heading (\"</h2>\")");
  std::string text = page.substr(h2 + 5);
  size_t body = text.rfind("</body>");
  if (body != std::string::npos) text.erase(body);
  text = trim(text);
  size_t h3 = text.find("<h3");
  if (h3 == std::string::npos)
    throw LookupError(
        "The release notes page has no revision heading (\"<h3\") after its last \"</h2>\"");
  return text.substr(h3);
}

bool isTagNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// What a tag becomes: the marker of a heading, paragraph, list or item ("\nh3:", "\np:",
// "\nul\n", "\n/ul\n", "\nli:"), or nothing. `name` is lower-cased; `rest` is what
// stands between the name and the closing ">".
std::string tagMarker(bool closing, const std::string& name, const std::string& rest) {
  if (!closing && name.rfind("h3", 0) == 0) return "\nh3:";
  if (!rest.empty() && !(name == "p" && rest == "/" && !closing)) return "";
  if (name == "p") return closing ? "" : "\np:";
  if (name == "ul") return closing ? "\n/ul\n" : "\nul\n";
  if (name == "li" && !closing) return "\nli:";
  return "";
}

// The page's markup as marker lines: "h3:", "p:", "li:", "ul" and "/ul"; every other tag
// ("<", an optional "/", letters or digits, and all up to the next ">") removed. The page's
// own line breaks count as blanks. Character references stay as they are.
std::string markerText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Where the search for a closing ">" last found none: no "<" from there on closes, and
  // searching again for each of them would take time quadratic in the page.
  size_t noCloseFrom = std::string::npos;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c == '\n') {
      out += ' ';
      ++i;
      continue;
    }
    if (c == '<') {
      size_t at = i + 1;
      bool closing = at < text.size() && text[at] == '/';
      if (closing) ++at;
      size_t nameEnd = at;
      while (nameEnd < text.size() && isTagNameChar(text[nameEnd])) ++nameEnd;
      size_t close = std::string::npos;
      if (nameEnd > at && nameEnd < noCloseFrom) {
        close = text.find('>', nameEnd);
        if (close == std::string::npos) noCloseFrom = nameEnd;
      }
      if (close != std::string::npos) {
        out += tagMarker(closing, lowerAscii(text.substr(at, nameEnd - at)),
                         text.substr(nameEnd, close - nameEnd));
        i = close + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

std::vector<std::string> releaseNoteLines(const std::string& page, long long limit) {
  std::string text = markerText(revisionList(page));
  std::vector<std::string> out;
  int depth = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (startsWith(line, "h3:")) {
      std::string heading = trim(line.substr(3));
      std::vector<std::string> words;
      size_t at = 0;
      while (words.size() < 2) {
        while (at < heading.size() && isSpace(heading[at])) ++at;
        if (at >= heading.size()) break;
        size_t wordEnd = at;
        while (wordEnd < heading.size() && !isSpace(heading[wordEnd])) ++wordEnd;
        words.push_back(heading.substr(at, wordEnd - at));
        at = wordEnd;
      }
      if (words.size() < 2)
        throw LookupError("The release notes have a revision heading without a number: \"" +
                          heading + "\"");
      std::string number = replaceAll(words[1], ",", "");
      std::optional<long long> revision;
      if (allDigits(number)) revision = digitsValue(number);
      if (!revision || *revision <= limit) break;
      if (!out.empty()) out.emplace_back();
      out.push_back("***** " + heading);
    } else if (line == "ul") {
      ++depth;
    } else if (line == "/ul") {
      --depth;
    } else if (startsWith(line, "li:")) {
      out.push_back((depth == 1 ? "* " : "    - ") + trim(line.substr(3)));
    } else if (startsWith(line, "p:")) {
      out.push_back(trim(line.substr(2)));
    } else {
      out.push_back(line);
    }
  }
  return out;
}

bool isUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t len = platform::utf8SequenceAt(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

RelRequest parseRelArgs(const std::string& args, long long running) {
  RelRequest request;
  request.limit = running;
  for (const std::string& word : splitArgs(args)) {
    if (word.empty()) throw ValueError("rel: an empty argument is not a revision number");
    if (word == "-b") {
      request.page = NotesPage::Beta;
    } else if (allDigits(word) || (word[0] == '-' && allDigits(word.substr(1)))) {
      bool back = word[0] == '-';
      std::optional<long long> n = digitsValue(back ? word.substr(1) : word);
      if (!n) throw ValueError("rel: revision number too large: " + word);
      if (back && request.limit < std::numeric_limits<long long>::min() + *n)
        throw ValueError("rel: revision number too large: " + word);
      request.limit = back ? request.limit - *n : *n;
    }
  }
  return request;
}

}  // namespace corekit
