/*
 * Writes a program and its arguments as one Windows command line and takes such a line apart
 * again. The splitter reads the first word without escapes and the later ones with them, so the
 * program and the arguments are quoted by different rules. Both directions turn on how many
 * backslashes stand before a quote, so each keeps a running count that other characters reset.
 */
#include "platform/wincmdline.h"

#include "failures/failures.h"

namespace platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string quoteWindowsArg(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The backslashes held back are doubled and one more escapes the quote: one backslash and a
      // quote come out as three backslashes and a quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled so that the quote stays a quote.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string quoteWindowsProgram(std::string_view program) {
  if (program.find('"') != std::string_view::npos) {
    throw failures::ValueError("A program name cannot contain '\"': " + std::string(program));
  }
  return "\"" + std::string(program) + "\"";
}

std::string joinWindowsCommandLine(std::string_view program, const std::vector<std::string>& args) {
  std::string out = quoteWindowsProgram(program);
  for (const auto& arg : args) {
    out += ' ';
    out += quoteWindowsArg(arg);
  }
  return out;
}

std::vector<std::string> splitWindowsCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  if (commandLine.empty()) return words;
  const char* s = commandLine.data();
  const char* end = s + commandLine.size();

  // The program: up to the next quote when quoted, else up to white space; no escapes.
  std::string program;
  if (*s == '"') {
    ++s;
    while (s < end && *s != '"') program += *s++;
    if (s < end) ++s;
  } else {
    while (s < end && !isSpace(*s)) program += *s++;
    if (s < end) ++s;
  }
  words.push_back(std::move(program));

  while (s < end && isBlank(*s)) ++s;
  // Without this return the push at the end would add an empty argument to a line that holds the
  // program alone.
  if (s == end) return words;

  std::string word;
  size_t backslashes = 0;
  int quotes = 0;  // 1 inside a quoted part; counts consecutive quotes modulo 3
  while (s < end) {
    char c = *s;
    if (isBlank(c) && quotes == 0) {
      words.push_back(std::move(word));
      word.clear();
      backslashes = 0;
      while (s < end && isBlank(*s)) ++s;
      if (s == end) return words;
    } else if (c == '\\') {
      // Backslashes go into the word at once; if a quote follows, the branch below takes the
      // surplus back.
      word += c;
      ++backslashes;
      ++s;
    } else if (c == '"') {
      if (backslashes % 2 == 0) {
        word.resize(word.size() - backslashes / 2);
        ++quotes;
      } else {
        // Of three backslashes two are dropped (3 / 2 + 1), which leaves one before the literal
        // quote.
        word.resize(word.size() - backslashes / 2 - 1);
        word += '"';
      }
      ++s;
      backslashes = 0;
      while (s < end && *s == '"') {
        // In "a""b c" the third quote counted becomes literal and ends the quoted part, so the
        // blank separates: the words are a"b and c.
        if (++quotes == 3) {
          word += '"';
          quotes = 0;
        }
        ++s;
      }
      if (quotes == 2) quotes = 0;
    } else {
      word += c;
      backslashes = 0;
      ++s;
    }
  }
  words.push_back(std::move(word));
  return words;
}

}  // namespace platform
