#include "corekit/script/parser.h"

#include "corekit/errors.h"
#include "corekit/script/lexer.h"

namespace corekit::script {

namespace {

using NodePtr = std::unique_ptr<Node>;

bool isKeyword(const std::string& s) {
  return s == "and" || s == "or" || s == "not" || s == "True" || s == "False" || s == "None";
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Statement statement() {
    Statement st;
    if (peek().kind == TokenKind::End) return st;
    if (peek().kind == TokenKind::Name && tokens_[pos_ + 1].text == "=" &&
        tokens_[pos_ + 1].kind == TokenKind::Operator) {
      if (isKeyword(peek().text)) throw SyntaxError("cannot assign to " + peek().text);
      st.target = next().text;
      ++pos_;  // the '='
    }
    st.expr = orExpr();
    if (peek().kind != TokenKind::End) fail(peek());
    return st;
  }

 private:
  const Token& peek() const { return tokens_[pos_]; }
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

  NodePtr joined(Node::Kind kind, const Token& t, NodePtr left, NodePtr right,
                 std::string op = {}) {
    auto n = make(kind, t, std::move(op));
    n->args.push_back(std::move(left));
    n->args.push_back(std::move(right));
    return n;
  }

  NodePtr orExpr() {
    auto left = andExpr();
    while (isWord("or")) {
      const Token& t = next();
      left = joined(Node::Kind::Or, t, std::move(left), andExpr());
    }
    return left;
  }

  NodePtr andExpr() {
    auto left = notExpr();
    while (isWord("and")) {
      const Token& t = next();
      left = joined(Node::Kind::And, t, std::move(left), notExpr());
    }
    return left;
  }

  NodePtr notExpr() {
    if (!isWord("not")) return comparison();
    auto n = make(Node::Kind::Not, next());
    n->args.push_back(notExpr());
    return n;
  }

  bool isComparison() const {
    for (const char* op : {"==", "!=", "<", "<=", ">", ">="})
      if (isOp(op)) return true;
    return false;
  }

  NodePtr comparison() {
    auto left = sum();
    if (!isComparison()) return left;
    const Token& t = next();
    left = joined(Node::Kind::Binary, t, std::move(left), sum(), t.text);
    if (isComparison())
      throw SyntaxError("comparisons cannot be chained (column " + std::to_string(peek().column) +
                        ")");
    return left;
  }

  NodePtr sum() {
    auto left = term();
    while (isOp("+") || isOp("-")) {
      const Token& t = next();
      left = joined(Node::Kind::Binary, t, std::move(left), term(), t.text);
    }
    return left;
  }

  NodePtr term() {
    auto left = unary();
    while (isOp("*") || isOp("/") || isOp("%")) {
      const Token& t = next();
      left = joined(Node::Kind::Binary, t, std::move(left), unary(), t.text);
    }
    return left;
  }

  NodePtr unary() {
    if (isOp("+")) {
      next();
      auto n = make(Node::Kind::Negate, peek(), "+");
      n->args.push_back(unary());
      return n;
    }
    if (isOp("-")) {
      auto n = make(Node::Kind::Negate, next(), "-");
      n->args.push_back(unary());
      return n;
    }
    return primary();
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
    if (isKeyword(t.text)) fail(t);
    if (!isOp("(")) return make(Node::Kind::Name, t, t.text);
    next();
    auto call = make(Node::Kind::Call, t, t.text);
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
};

}  // namespace

Statement parse(std::string_view text) { return Parser(tokenize(text)).statement(); }

}  // namespace corekit::script
