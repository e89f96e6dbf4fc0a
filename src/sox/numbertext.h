#pragma once
// Numbers read from and written to effect texts, independent of the locale.
#include <optional>
#include <string>
#include <string_view>

namespace ondix {

// The shortest decimal that reads back as the same double, ".0" on whole numbers, and an
// exponent ("1e+16", "1e-05") outside 1e-4 <= |d| < 1e16; "inf", "nan" as such.
std::string shortestDouble(double d);

// The double written with six decimals ("0.300000").
std::string sixDecimals(double d);

// The text read as a double: surrounding blanks, a sign, decimals, an exponent, "inf"
// and "nan" are accepted; nullopt for anything else or a number out of range.
std::optional<double> parseDouble(std::string_view text);

}  // namespace ondix
