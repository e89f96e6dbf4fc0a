#pragma once
// Parses an escape-command line into a statement: an expression, or `name = expression`.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corekit/script/value.h"

namespace corekit::script {

struct Node {
  enum class Kind { Literal, Name, Negate, Not, Binary, And, Or, Call };
  Kind kind = Kind::Literal;
  Value value;       // Literal
  std::string text;  // Name, Call: the name; Binary: the operator
  std::vector<std::unique_ptr<Node>> args;
  size_t column = 0;
};

struct Statement {
  std::optional<std::string> target;  // the assigned name, for an assignment
  std::unique_ptr<Node> expr;         // null for an empty line
};

// Grammar, loosest first: or, and, not, one comparison (== != < <= > >=), + -, * / %,
// unary - +, then literals, True, False, None, names, calls name(args) and parentheses.
// Throws SyntaxError naming the column of the first token that does not fit.
Statement parse(std::string_view text);

}  // namespace corekit::script
