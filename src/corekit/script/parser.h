#pragma once
// Parses an escape-command line into a statement: an expression, or `name = expression`.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corekit/script/value.h"

namespace corekit::script {

// How deeply parentheses, calls, "not" and unary signs may nest in one line. With the
// lexer's bound on tokens it keeps the work of a line, and the depth of the calls that
// parse, evaluate and free it, small whatever is typed.
inline constexpr size_t kMaxNesting = 100;

// A chain of operators of one precedence level (1 + 2 - 3, a and b and c) is one node
// with its operands side by side, so a long chain does not make the tree deep.
struct Node {
  enum class Kind { Literal, Name, Negate, Not, Binary, And, Or, Call };
  Kind kind = Kind::Literal;
  Value value;                   // Literal
  std::string text;              // Name, Call: the name; Negate: the sign
  std::vector<std::string> ops;  // Binary: the operator between args[i] and args[i + 1]
  std::vector<std::unique_ptr<Node>> args;
  size_t column = 0;
};

struct Statement {
  std::optional<std::string> target;  // the assigned name, for an assignment
  std::unique_ptr<Node> expr;         // null for an empty line
};

// Grammar, loosest first: or, and, not, one comparison (== != < <= > >=), + -, * / %,
// unary - +, then literals, True, False, None, names, calls name(args) and parentheses.
// Throws SyntaxError naming the column of the first token that does not fit, and for a
// line past the limits above.
Statement parse(std::string_view text);

}  // namespace corekit::script
