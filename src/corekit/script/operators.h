#pragma once
// The arithmetic and comparison operators of the escape language.
#include <string>

#include "corekit/script/value.h"

namespace corekit::script {

// The longest text, in bytes, that joining texts may give.
inline constexpr size_t kMaxTextLength = size_t(16) << 20;

// Applies a binary operator (+ - * / % == != < <= > >=). Whole numbers stay whole
// except under "/"; mixing whole numbers and decimals gives a decimal. Throws
// ValueError for operand kinds the operator does not take, division by zero and
// overflow of whole numbers and for a text longer than kMaxTextLength.
Value binary(const std::string& op, const Value& left, const Value& right);
// Appends `more` to `text` in place (what "+" gives for two texts). Throws ValueError
// when the result would be longer than kMaxTextLength.
void appendText(std::string& text, const std::string& more);
// Unary "-" or "+" on a number.
Value unary(const std::string& op, const Value& operand);

}  // namespace corekit::script
