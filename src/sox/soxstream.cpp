/*
 * Derives the identity a SoX repeater's streams carry and reads the latency setting; both are
 * plain functions of their arguments and keep no state.
 */
#include "sox/soxstream.h"

#include <charconv>

#include "corekit/errors.h"

namespace ondix {

namespace {
constexpr int kMaxLatencyMs = 10000;
}

StreamIdentity soxStreamIdentity(const std::string& name, const std::string& source,
                                 const std::string& destination) {
  if (!name.empty()) return {name, "ondix." + name};
  std::string endpoints = source + " -> " + destination;
  return {endpoints, "ondix:" + endpoints};
}

int soxLatencyAim(const std::optional<std::string>& setting) {
  std::string text = setting.value_or("");
  if (text.empty()) return 0;
  int ms = -1;
  // The whole text must be the number: "50ms" stops at "m" and is refused, as are " 50" and "+50",
  // since from_chars skips no blanks and takes no plus sign. A number too large for an int sets
  // ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc() || end != text.data() + text.size() || ms < 0 || ms > kMaxLatencyMs)
    throw corekit::ValueError(std::string(kSoXLatencyKey) + " in section " + kSoXLatencySection +
                              " must be a whole number of "
                              "milliseconds from 0 to " +
                              std::to_string(kMaxLatencyMs) + ", not \"" + text + "\"");
  return ms;
}

}  // namespace ondix
