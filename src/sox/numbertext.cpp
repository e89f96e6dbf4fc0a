/*
 * Converts doubles to and from text with to_chars and from_chars, which ignore the locale.
 */
#include "sox/numbertext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace ondix {

// Takes the shortest round-trip digits from to_chars in scientific form, then places the point by
// hand according to the exponent.
std::string shortestDouble(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, r.ptr);  // "-d.ddde+XX"
  std::string sign;
  if (!sci.empty() && sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  size_t e = sci.find('e');
  int exponent = std::atoi(sci.c_str() + e + 1);
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int n = static_cast<int>(digits.size());
  std::string out;
  if (exponent < -4 || exponent >= 16) {
    out = digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    std::string ex = std::to_string(std::abs(exponent));
    if (ex.size() < 2) ex = "0" + ex;
    out += (exponent < 0 ? "e-" : "e+") + ex;
  } else if (exponent < 0) {
    // 0.00125 has digits 125 and exponent -3, so two zeros follow the point.
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (exponent >= n - 1) {
    // 1500 has digits 15 and exponent 3, so two zeros are appended before ".0".
    out = digits + std::string(static_cast<size_t>(exponent - (n - 1)), '0') + ".0";
  } else {
    // 12.5 has digits 125 and exponent 1, so the point goes after two digits.
    out = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
          digits.substr(static_cast<size_t>(exponent) + 1);
  }
  return sign + out;
}

std::string sixDecimals(double d) {
  // The largest double has 309 digits before the point, so sign, point and six decimals still fit.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return "nan";
  return std::string(buf, r.ptr);
}

std::optional<double> parseDouble(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes no leading plus, so the sign is removed here; the check below then refuses a
  // second one, as in "+-5".
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  double value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace ondix
