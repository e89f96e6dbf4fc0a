/*
 * Carries out the operators on values whose kind is known only at run time. binary settles
 * comparisons through order, joins texts through appendText and sends numbers to wholeArithmetic
 * if both are whole, otherwise to decimalArithmetic. A bool is not a number here, so it takes no
 * part in arithmetic. Whole results that do not fit raise ValueError instead of wrapping round.
 */
#include "corekit/script/operators.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "corekit/errors.h"

namespace corekit::script {

namespace {

using Int = std::int64_t;

bool isNumber(const Value& v) {
  return std::holds_alternative<Int>(v) || std::holds_alternative<double>(v);
}
double asDouble(const Value& v) {
  return std::holds_alternative<Int>(v) ? double(std::get<Int>(v)) : std::get<double>(v);
}

[[noreturn]] void unsupported(const std::string& op, const Value& l, const Value& r) {
  throw ValueError("unsupported operand kinds for " + op + ": " + typeName(l) + " and " +
                   typeName(r));
}

void overflowCheck(bool overflow) {
  if (overflow) throw ValueError("whole number too large");
}

Value wholeArithmetic(const std::string& op, Int a, Int b) {
  Int r = 0;
  if (op == "+" || op == "-" || op == "*") {
    overflowCheck(op == "+"   ? __builtin_add_overflow(a, b, &r)
                  : op == "-" ? __builtin_sub_overflow(a, b, &r)
                              : __builtin_mul_overflow(a, b, &r));
    return r;
  }
  if (b == 0) throw ValueError("division by zero");
  // Division of whole numbers gives a decimal even when nothing is left over: 6 / 2 is 3.0.
  if (op == "/") return double(a) / double(b);
  // INT64_MIN % -1 is undefined in C++ because the quotient does not fit; the remainder is 0.
  if (a == INT64_MIN && b == -1) return Int(0);
  Int m = a % b;  // the remainder takes the divisor's sign
  // -7 % 3 leaves -1 in C++, and adding 3 gives 2. Without the test for 0, 6 % -3 would become -3.
  if (m != 0 && ((m < 0) != (b < 0))) m += b;
  return m;
}

Value decimalArithmetic(const std::string& op, double a, double b) {
  if (op == "+") return a + b;
  if (op == "-") return a - b;
  if (op == "*") return a * b;
  if (b == 0) throw ValueError("division by zero");
  if (op == "/") return a / b;
  double m = std::fmod(a, b);
  if (m != 0 && ((m < 0) != (b < 0))) m += b;
  return m;
}

// -1, 0 or 1; nullopt when the two values cannot be ordered.
std::optional<int> order(const Value& l, const Value& r) {
  if (isNumber(l) && isNumber(r)) {
    // Compared as whole numbers, since doubles cannot tell 9007199254740993 from 9007199254740992.
    if (std::holds_alternative<Int>(l) && std::holds_alternative<Int>(r)) {
      Int a = std::get<Int>(l), b = std::get<Int>(r);
      return a < b ? -1 : a > b ? 1 : 0;
    }
    double a = asDouble(l), b = asDouble(r);
    if (std::isnan(a) || std::isnan(b)) return std::nullopt;
    return a < b ? -1 : a > b ? 1 : 0;
  }
  // Values of different kinds have no order, which makes == false and != true rather than an
  // error.
  if (l.index() != r.index()) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&l)) {
    int c = s->compare(std::get<std::string>(r));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  if (const auto* b = std::get_if<bool>(&l)) return int(*b) - int(std::get<bool>(r));
  return 0;  // None and None
}

}  // namespace

Value binary(const std::string& op, const Value& l, const Value& r) {
  if (op == "==" || op == "!=") {
    auto o = order(l, r);
    bool equal = o && *o == 0;
    return op == "==" ? equal : !equal;
  }
  if (op == "<" || op == "<=" || op == ">" || op == ">=") {
    // order could also rank two bools, but <, <=, > and >= refuse them here.
    bool comparable = (isNumber(l) && isNumber(r)) || (std::holds_alternative<std::string>(l) &&
                                                       std::holds_alternative<std::string>(r));
    if (!comparable)
      throw ValueError("cannot order " + typeName(l) + " and " + typeName(r) + " with " + op);
    auto o = order(l, r);
    if (!o) return false;  // nan
    if (op == "<") return *o < 0;
    if (op == "<=") return *o <= 0;
    if (op == ">") return *o > 0;
    return *o >= 0;
  }
  if (op == "+" && std::holds_alternative<std::string>(l) &&
      std::holds_alternative<std::string>(r)) {
    std::string joined = std::get<std::string>(l);
    appendText(joined, std::get<std::string>(r));
    return joined;
  }
  if (!isNumber(l) || !isNumber(r)) unsupported(op, l, r);
  if (std::holds_alternative<Int>(l) && std::holds_alternative<Int>(r))
    return wholeArithmetic(op, std::get<Int>(l), std::get<Int>(r));
  return decimalArithmetic(op, asDouble(l), asDouble(r));
}

void appendText(std::string& text, const std::string& more) {
  // Subtracting keeps the sum of the sizes from overflowing, and needs text to be within the limit
  // already. The throw comes before the append, so text is left unchanged.
  if (more.size() > kMaxTextLength - text.size())
    throw ValueError("text too long (more than " + std::to_string(kMaxTextLength) + " bytes)");
  text += more;
}

Value unary(const std::string& op, const Value& v) {
  if (!isNumber(v))
    throw ValueError("unsupported operand kind for unary " + op + ": " + typeName(v));
  if (op == "+") return v;
  if (const auto* i = std::get_if<Int>(&v)) {
    // Its positive counterpart is one above the largest Int. The value can arise from a
    // subtraction such as -9223372036854775807 - 1.
    if (*i == INT64_MIN) throw ValueError("whole number too large");
    return -*i;
  }
  return -std::get<double>(v);
}

}  // namespace corekit::script
