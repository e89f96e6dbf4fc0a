/*
 * Builds the statement tree by recursive descent: each precedence level has its own method, which
 * calls the next tighter level and hands that result back unchanged when its own operator does not
 * follow. All of them share one cursor that only moves forward over the token list, so what a
 * method has consumed is never parsed again. The one look past the current token tells an
 * assignment from an expression. Levels that can recurse hold a Nesting object, and every failure
 * leaves as a SyntaxError.
 */
#include "corekit/script/parser.h"

#include "corekit/errors.h"
#include "corekit/script/lexer.h"

namespace corekit::script {

namespace {

using NodePtr = std::unique_ptr<Node>;

bool isKeyword(const std::string& s) {
  return s == "and" || s == "or" || s == "not" || s == "True" || s == "False" || s == "None";
}

// The token list must end with an End token: peek() indexes without a check and relies on the
// cursor stopping there. The cursor is never reset, so a parser serves one line only.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // One level of nesting, held while the nested part is parsed.
  class Nesting {
   public:
    // With 100 levels open, the next one raises depth_ to 101 and throws. The destructor does not
    // run after a throw here, so the count stays raised; parse() drops the parser with the
    // exception, so nothing reads it again.
    Nesting(Parser& p, const Token& at) : p_(p) {
      if (++p_.depth_ > kMaxNesting)
        throw SyntaxError("nested too deeply (more than " + std::to_string(kMaxNesting) +
                          " levels) at column " + std::to_string(at.column));
    }
    ~Nesting() { --p_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& p_;
  };

  Statement statement() {
    Statement st;
    if (peek().kind == TokenKind::End) return st;
    // Reading pos_ + 1 stays in range because a Name is not the End token, so at least one more
    // token follows it.
    if (peek().kind == TokenKind::Name && tokens_[pos_ + 1].text == "=" &&
        tokens_[pos_ + 1].kind == TokenKind::Operator) {
      // Keywords arrive as Name tokens too, so "None = 1" gets this far and has to be refused by
      // its text.
      if (isKeyword(peek().text)) throw SyntaxError("cannot assign to " + peek().text);
      st.target = next().text;
      ++pos_;  // the '='
    }
    st.expr = orExpr();
    // orExpr() stops at the first token it cannot use. For "1 2" it returns the 1, and the
    // leftover 2 is reported here.
    if (peek().kind != TokenKind::End) fail(peek());
    return st;
  }

 private:
  const Token& peek() const { return tokens_[pos_]; }
  // Stays on the last token instead of running past it. The returned reference remains valid while
  // parsing goes on, because tokens_ is not changed after construction; primary() and named()
  // depend on that.
  const Token& next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool isOp(const char* op) const {
    return peek().kind == TokenKind::Operator && peek().text == op;
  }
  bool isWord(const char* word) const {
    return peek().kind == TokenKind::Name && peek().text == word;
  }

  [[noreturn]] static void fail(const Token& t) {
    if (t.kind == TokenKind::End) throw SyntaxError("unexpected end of the line");
    throw SyntaxError("unexpected \"" + t.text + "\" at column " + std::to_string(t.column));
  }

  static NodePtr make(Node::Kind kind, const Token& t, std::string text = {}) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->text = std::move(text);
    n->column = t.column;
    return n;
  }

  bool isAnyOp(std::initializer_list<const char*> ops) const {
    for (const char* op : ops)
      if (isOp(op)) return true;
    return false;
  }

  // operand (op operand)*, left to right, as one Binary node.
  NodePtr binaryChain(NodePtr (Parser::*operand)(), std::initializer_list<const char*> ops) {
    auto left = (this->*operand)();
    // A lone operand is returned as it is, so a Binary node has at least one operator.
    if (!isAnyOp(ops)) return left;
    // For 1 + 2 - 3 the node gets ops {+, -} and args {1, 2, 3}: args is always one longer than
    // ops. The column is that of the first operator.
    auto n = make(Node::Kind::Binary, peek());
    n->args.push_back(std::move(left));
    while (isAnyOp(ops)) {
      n->ops.push_back(next().text);
      n->args.push_back((this->*operand)());
    }
    return n;
  }

  NodePtr orExpr() {
    auto left = andExpr();
    if (!isWord("or")) return left;
    auto n = make(Node::Kind::Or, peek());
    n->args.push_back(std::move(left));
    while (isWord("or")) {
      next();
      n->args.push_back(andExpr());
    }
    return n;
  }

  NodePtr andExpr() {
    auto left = notExpr();
    if (!isWord("and")) return left;
    auto n = make(Node::Kind::And, peek());
    n->args.push_back(std::move(left));
    while (isWord("and")) {
      next();
      n->args.push_back(notExpr());
    }
    return n;
  }

  NodePtr notExpr() {
    // Sits above comparison(), so "not a == b" negates the whole comparison. The recursion below
    // accepts "not not x", one nesting level for each word.
    if (!isWord("not")) return comparison();
    Nesting nest(*this, peek());
    auto n = make(Node::Kind::Not, next());
    n->args.push_back(notExpr());
    return n;
  }

  bool isComparison() const { return isAnyOp({"==", "!=", "<", "<=", ">", ">="}); }

  NodePtr comparison() {
    // Operands are sums, which are tighter than "not", so "a == not b" fails at "not" unless it is
    // put in parentheses.
    auto left = sum();
    if (!isComparison()) return left;
    auto n = make(Node::Kind::Binary, peek());
    n->args.push_back(std::move(left));
    n->ops.push_back(next().text);
    n->args.push_back(sum());
    // Without this check, 1 < 2 < 3 would end as a vague "unexpected" failure at the second
    // operator, raised by a caller.
    if (isComparison())
      throw SyntaxError("comparisons cannot be chained (column " + std::to_string(peek().column) +
                        ")");
    return n;
  }

  NodePtr sum() { return binaryChain(&Parser::term, {"+", "-"}); }

  NodePtr term() { return binaryChain(&Parser::unary, {"*", "/", "%"}); }

  NodePtr unary() {
    // Signs bind tighter than * / %, so -2 * 3 is (-2) * 3, and 2 * -3 needs no parentheses.
    if (!isOp("+") && !isOp("-")) return primary();
    Nesting nest(*this, peek());
    if (isOp("+")) {
      next();
      auto n = make(Node::Kind::Negate, peek(), "+");
      n->args.push_back(unary());
      return n;
    }
    auto n = make(Node::Kind::Negate, next(), "-");
    n->args.push_back(unary());
    return n;
  }

  NodePtr primary() {
    const Token& t = next();
    switch (t.kind) {
      case TokenKind::Number:
      case TokenKind::String: {
        auto n = make(Node::Kind::Literal, t);
        n->value = t.value;
        return n;
      }
      case TokenKind::Name: return named(t);
      case TokenKind::Operator:
        if (t.text == "(") {
          // Parentheses leave no node of their own; they only decide which operands end up
          // together. The level is released on return, so (1) + (2) never holds more than one.
          Nesting nest(*this, t);
          auto inner = orExpr();
          expect(")");
          return inner;
        }
        break;
      case TokenKind::End: break;
    }
    fail(t);
  }

  NodePtr named(const Token& t) {
    if (t.text == "True" || t.text == "False" || t.text == "None") {
      auto n = make(Node::Kind::Literal, t);
      if (t.text == "None")
        n->value = None{};
      else
        n->value = t.text == "True";
      return n;
    }
    // Only "and", "or" and "not" are left here, and none of them can start an operand at this
    // level.
    if (isKeyword(t.text)) fail(t);
    if (!isOp("(")) return make(Node::Kind::Name, t, t.text);
    Nesting nest(*this, peek());
    next();
    auto call = make(Node::Kind::Call, t, t.text);
    // "f()" gives a call without arguments. After a comma an expression is required, so "f(1,)"
    // fails at the closing parenthesis.
    if (!isOp(")")) {
      call->args.push_back(orExpr());
      while (isOp(",")) {
        next();
        call->args.push_back(orExpr());
      }
    }
    expect(")");
    return call;
  }

  void expect(const char* op) {
    if (!isOp(op)) fail(peek());
    next();
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  // The number of Nesting objects alive now, not a total for the line.
  size_t depth_ = 0;
};

}  // namespace

Statement parse(std::string_view text) { return Parser(tokenize(text)).statement(); }

}  // namespace corekit::script
