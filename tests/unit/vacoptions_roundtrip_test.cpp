// Property: the text form of any option set, read back, is the same set; and so is its
// list form. The inputs come from bytes (vacOptionsFromBytes), so a fuzzer can drive the
// same check; the test here feeds it seeded random bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "corekit/errors.h"
#include "vac/vacoptions.h"

using ondix::VACOptions;

namespace {

// Characters that matter to splitting and quoting, and some that do not.
constexpr std::string_view kAlphabet =
    " \t\r\n\"'\\:/=|;#$`*?()[]{}<>&~%!,.-_aZ9\xc3\xa4\xe2\x82\xac";

// An option set made from bytes: each option takes one byte for the entry of the option
// table (and the letter case of its name), one for the value's length, then one byte per
// character of the value.
VACOptions vacOptionsFromBytes(std::span<const std::uint8_t> bytes) {
  VACOptions opts;
  const auto& table = VACOptions::optionList();
  size_t i = 0;
  while (i + 2 <= bytes.size()) {
    std::string name(table[bytes[i] % table.size()]);
    if (bytes[i] & 0x80)
      for (char& c : name) c = static_cast<char>(c ^ 0x20);  // the other letter case
    size_t length = bytes[i + 1] % 16;
    i += 2;
    std::string value;
    for (; length > 0 && i < bytes.size(); --length, ++i)
      value.push_back(kAlphabet[bytes[i] % kAlphabet.size()]);
    opts.set(name, value);
  }
  return opts;
}

// What went wrong with the set's round trips, or "" when nothing did.
std::string roundTripFailure(const VACOptions& opts) {
  std::string text = opts.text();
  try {
    VACOptions fromText(text);
    if (!(fromText == opts)) return "text read back differs: " + text + " -> " + fromText.text();
  } catch (const corekit::Error& e) {
    return "text read back fails (" + std::string(e.what()) + "): " + text;
  }
  VACOptions fromArgs(opts.args());
  if (!(fromArgs == opts)) return "list read back differs: " + text;
  if (fromArgs.text() != text) return "text of the list differs: " + text;
  return "";
}

}  // namespace

// For a fuzzer: LLVMFuzzerTestOneInput(data, size) { checkVacOptionsRoundTrip(...); }
void checkVacOptionsRoundTrip(const std::uint8_t* data, size_t size) {
  std::string failure = roundTripFailure(vacOptionsFromBytes({data, size}));
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
  }
}

TEST(VACOptionsProperty, TextAndListReadBackAsTheSameSet) {
  // ONDIX_PROPERTY_SEED repeats or varies a run; the seed is in every failure message.
  const char* seedText = std::getenv("ONDIX_PROPERTY_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 7u;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 120);
  int failures = 0;
  for (int run = 0; run < 20000 && failures < 5; ++run) {
    std::vector<std::uint8_t> bytes(length(random));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    std::string failure = roundTripFailure(vacOptionsFromBytes(bytes));
    if (!failure.empty()) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << ", run " << run << ": " << failure;
    }
  }
}
