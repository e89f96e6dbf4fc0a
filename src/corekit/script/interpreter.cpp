/*
 * Evaluates one parsed line at a time by walking its expression tree. run parses the line and
 * hands the tree to eval, which recurses through binaryChain, lookup and call and leaves the
 * arithmetic to binary and unary. Variables live in the object and so carry over from one line to
 * the next; names are looked up there first, then in the settings, while functions have a table of
 * their own that call reads. Errors travel as exceptions out of run.
 */
#include "corekit/script/interpreter.h"

#include "corekit/errors.h"
#include "corekit/script/operators.h"

namespace corekit::script {

std::vector<std::string> textArgs(const std::string& function, const std::vector<Value>& args,
                                  size_t minCount, size_t maxCount) {
  if (args.size() < minCount || args.size() > maxCount) {
    std::string count = minCount == maxCount
                            ? std::to_string(minCount)
                            : std::to_string(minCount) + " to " + std::to_string(maxCount);
    throw ValueError(function + "() takes " + count + " arguments, " + std::to_string(args.size()) +
                     " given");
  }
  std::vector<std::string> texts;
  for (const auto& a : args) {
    const auto* s = std::get_if<std::string>(&a);
    if (!s) throw ValueError(function + "() takes texts, not " + typeName(a));
    texts.push_back(*s);
  }
  return texts;
}

Interpreter::Interpreter() {
  defineFunction("str", [](const std::vector<Value>& args) -> Value {
    if (args.size() != 1) throw ValueError("str() takes 1 argument");
    return toText(args[0]);
  });
  defineFunction("len", [](const std::vector<Value>& args) -> Value {
    return std::int64_t(textArgs("len", args, 1, 1)[0].size());
  });
  // Reads the settings at call time, so setSettings may come after construction. The function
  // holds this, so it stays tied to this very object.
  defineFunction("setting", [this](const std::vector<Value>& args) -> Value {
    auto name = textArgs("setting", args, 1, 1)[0];
    auto v = setting(name);
    if (!v) throw LookupError("no setting named \"" + name + "\"");
    return *v;
  });
}

void Interpreter::defineFunction(const std::string& name, Function f) {
  functions_[name] = std::move(f);
}

std::optional<Value> Interpreter::variable(const std::string& name) const {
  auto it = variables_.find(name);
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

std::optional<Value> Interpreter::setting(const std::string& name) const {
  return settings_ ? settings_(name) : std::nullopt;
}

Value Interpreter::run(std::string_view line) {
  Statement st = parse(line);
  if (!st.expr) return None{};
  if (!st.target) return eval(*st.expr);
  // Checked before eval, so a refused assignment runs no functions. lookup prefers variables, and
  // one with this name would hide the setting.
  if (setting(*st.target))
    throw ValueError("\"" + *st.target + "\" is a setting and cannot be assigned");
  Value v = eval(*st.expr);  // the variable is set only when the value could be computed
  variables_[*st.target] = std::move(v);
  return None{};
}

Value Interpreter::eval(const Node& n) {
  switch (n.kind) {
    case Node::Kind::Literal: return n.value;
    case Node::Kind::Name: return lookup(n);
    case Node::Kind::Negate: return unary(n.text, eval(*n.args[0]));
    case Node::Kind::Not: return !truthy(eval(*n.args[0]));
    case Node::Kind::Binary: return binaryChain(n);
    case Node::Kind::And:
    case Node::Kind::Or: {
      // The first operand that decides the outcome, or the last one.
      bool stopWhen = n.kind == Node::Kind::Or;
      // The result is the operand itself, not a true or false: "a or b" gives a if a is truthy,
      // and b is then not evaluated.
      Value v;
      for (const auto& a : n.args) {
        v = eval(*a);
        if (truthy(v) == stopWhen) break;
      }
      return v;
    }
    case Node::Kind::Call: return call(n);
  }
  return None{};
}

// Left to right; texts joined by "+" grow in place, so a long chain stays linear.
Value Interpreter::binaryChain(const Node& n) {
  // ops[i - 1] stands between args[i - 1] and args[i]: for 10 - 3 - 2, acc goes 10, 7, 5.
  Value acc = eval(*n.args[0]);
  for (size_t i = 1; i < n.args.size(); ++i) {
    Value right = eval(*n.args[i]);
    const std::string& op = n.ops[i - 1];
    // Fetched anew each round, since acc may have changed its kind.
    auto* text = std::get_if<std::string>(&acc);
    const auto* more = std::get_if<std::string>(&right);
    if (op == "+" && text && more)
      appendText(*text, *more);
    else
      acc = binary(op, acc, right);
  }
  return acc;
}

Value Interpreter::lookup(const Node& n) {
  if (auto v = variable(n.text)) return *v;
  if (auto v = setting(n.text)) return *v;
  if (functions_.count(n.text))
    throw ValueError(n.text + " is a function; call it as " + n.text + "(...)");
  throw LookupError("name \"" + n.text + "\" is not defined");
}

Value Interpreter::call(const Node& n) {
  // Looked up before the arguments are evaluated, so an unknown name fails without running calls
  // inside them.
  auto it = functions_.find(n.text);
  if (it == functions_.end()) throw LookupError("no function named \"" + n.text + "\"");
  std::vector<Value> args;
  for (const auto& a : n.args) args.push_back(eval(*a));
  return it->second(args);
}

}  // namespace corekit::script
