#pragma once
// Cuts an escape-command line into tokens.
#include <string>
#include <string_view>
#include <vector>

#include "corekit/script/value.h"

namespace corekit::script {

enum class TokenKind { Number, String, Name, Operator, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;   // the name or operator; the source text of a literal
  Value value;        // the value of a number or string literal
  size_t column = 0;  // 1-based position in the line
};

// Tokens a line may have, the End token not counted.
inline constexpr size_t kMaxTokens = 100000;

// The tokens of `text`, ending with one End token. Throws SyntaxError for a character
// that starts no token, an unterminated string or more than kMaxTokens tokens, ValueError
// for a number too large.
std::vector<Token> tokenize(std::string_view text);

}  // namespace corekit::script
