#pragma once
// The arithmetic and comparison operators of the escape language.
#include <string>

#include "corekit/script/value.h"

namespace corekit::script {

// Applies a binary operator (+ - * / % == != < <= > >=). Whole numbers stay whole
// except under "/"; mixing whole numbers and decimals gives a decimal. Throws
// ValueError for operand kinds the operator does not take, division by zero and
// overflow of whole numbers.
Value binary(const std::string& op, const Value& left, const Value& right);
// Unary "-" or "+" on a number.
Value unary(const std::string& op, const Value& operand);

}  // namespace corekit::script
