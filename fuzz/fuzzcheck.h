#pragma once
// What the fuzz targets share: a property check that stops the run with a readable report,
// and printing of texts with their bytes visible.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzcheck {

// The text in double quotes, with control bytes, quotes and backslashes escaped.
inline std::string show(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

inline std::string show(const std::vector<std::string>& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) out += (i ? ", " : "") + show(words[i]);
  return out + "]";
}

// Ends the run as a finding: libFuzzer saves the input that led here.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "\nPROPERTY FAILED: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzzcheck

#define FUZZ_CHECK(cond, what)                                            \
  do {                                                                    \
    if (!(cond)) ::fuzzcheck::fail(std::string(#cond) + "\n  " + (what)); \
  } while (0)
