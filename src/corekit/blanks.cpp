/*
 * Trims by moving an index inward from each end while it meets blanks; a text of blanks alone
 * leaves both equal and gives an empty result.
 */
#include "corekit/blanks.h"

namespace corekit {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string strip(const std::string& s) { return std::string(trimBlanks(s)); }

std::string lstrip(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && isBlank(s[b])) ++b;
  return s.substr(b);
}

}  // namespace corekit
