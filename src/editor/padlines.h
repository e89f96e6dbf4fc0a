#pragma once
// The significant lines of a text in the control pad's format, as the pad compares them.
#include <string>
#include <vector>

namespace ondix {

// The lines the pad's full clean-up keeps, in order. Throws failures::ValueError as the
// clean-up does (a continuation line with no line before it).
std::vector<std::string> significantPadLines(const std::string& text);

}  // namespace ondix
