/*
 * Splits a line into tokens by looking at the first character of each. tokenize picks the branch,
 * and number and string take its index by reference, leaving it just past what they read; a branch
 * that did not move it forward would keep the loop from ending. Columns are the index plus 1.
 * Signs are separate operator tokens, so a number literal is never negative.
 */
#include "corekit/script/lexer.h"

#include <charconv>

#include "corekit/errors.h"

namespace corekit::script {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

std::string at(size_t column) { return " at column " + std::to_string(column); }

// Expects a digit, or a point with a digit after it, at i. A point makes the value a double, so
// "12." is a decimal; there are no exponents, and "1e5" reads as the number 1 and the name e5.
Token number(std::string_view text, size_t& i) {
  size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  bool decimal = false;
  if (i < text.size() && text[i] == '.') {
    decimal = true;
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  std::string_view src = text.substr(start, i - start);
  Token t{TokenKind::Number, std::string(src), {}, start + 1};
  if (decimal) {
    double d = 0;
    auto res = std::from_chars(src.data(), src.data() + src.size(), d);
    if (res.ec != std::errc()) throw ValueError("number out of range: " + t.text);
    t.value = d;
  } else {
    std::int64_t n = 0;
    auto res = std::from_chars(src.data(), src.data() + src.size(), n);
    // The largest whole literal is 9223372036854775807. One more fails here even after a minus
    // sign, as the sign is not part of the token.
    if (res.ec != std::errc()) throw ValueError("number too large: " + t.text);
    t.value = n;
  }
  return t;
}

Token string(std::string_view text, size_t& i) {
  size_t start = i;
  char quote = text[i++];
  std::string value;
  while (i < text.size() && text[i] != quote) {
    char c = text[i++];
    // An escaped quote is consumed here and so does not end the text. A backslash as the last
    // character has nothing to escape and ends in the error below.
    if (c == '\\' && i < text.size()) {
      char e = text[i++];
      switch (e) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case '\\':
        case '\'':
        case '"': value += e; break;
        default: value += '\\', value += e;  // unknown escapes stay as written
      }
    } else {
      value += c;
    }
  }
  if (i >= text.size()) throw SyntaxError("unterminated text starting" + at(start + 1));
  ++i;
  return Token{TokenKind::String, std::string(text.substr(start, i - start)), value, start + 1};
}

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
  static const std::string_view twoChar[] = {"==", "!=", "<=", ">="};
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    if (tokens.size() >= kMaxTokens)
      throw SyntaxError("expression too long (more than " + std::to_string(kMaxTokens) +
                        " tokens)");
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (isDigit(c) || (c == '.' && i + 1 < text.size() && isDigit(text[i + 1]))) {
      tokens.push_back(number(text, i));
    } else if (c == '"' || c == '\'') {
      tokens.push_back(string(text, i));
    } else if (isNameStart(c)) {
      size_t start = i;
      while (i < text.size() && isNameChar(text[i])) ++i;
      tokens.push_back(
          {TokenKind::Name, std::string(text.substr(start, i - start)), {}, start + 1});
    } else {
      // Pairs are tried first, or "<=" would become "<" and "=". At the last character substr
      // gives one character, which matches no pair.
      std::string_view two = text.substr(i, 2);
      bool pair = false;
      for (auto op : twoChar) pair = pair || two == op;
      if (pair) {
        tokens.push_back({TokenKind::Operator, std::string(two), {}, i + 1});
        i += 2;
      } else if (std::string_view("()+-*/%<>=,").find(c) != std::string_view::npos) {
        tokens.push_back({TokenKind::Operator, std::string(1, c), {}, i + 1});
        ++i;
      } else {
        throw SyntaxError("unexpected character \"" + std::string(1, c) + "\"" + at(i + 1));
      }
    }
  }
  tokens.push_back({TokenKind::End, "", {}, text.size() + 1});
  return tokens;
}

}  // namespace corekit::script
