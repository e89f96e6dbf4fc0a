#include "repeaters/devicenames.h"

#include <algorithm>
#include <array>

#include "corekit/casefold.h"
#include "corekit/errors.h"

namespace ondix {

namespace {

constexpr std::string_view kMapper = "Microsoft Sound Mapper";
constexpr std::string_view kCableSuffix = " (Virtual Audio Cable)";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// The digits as a whole number written back in decimal, without leading zeros.
std::string normalNumber(std::string_view digits) {
  // "007" gives "7" and "000" gives "0". Working on text means a long run of digits cannot
  // overflow.
  size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

// The digits D of a name of the form prefix + D + suffix, or nullopt.
std::optional<std::string_view> digitsBetween(std::string_view name, std::string_view prefix,
                                              std::string_view suffix) {
  // The strict size test leaves at least one character between the two and keeps prefix and suffix
  // from overlapping in a short name, so the length computed below cannot wrap.
  if (name.size() <= prefix.size() + suffix.size()) return std::nullopt;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  std::string_view d = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (!allDigits(d)) return std::nullopt;
  return d;
}

std::string forward(std::string_view spec, CableNaming naming) {
  // Letter case is folded by the Unicode rules, as everywhere else names ignore it.
  const std::string folded = corekit::casefold(spec);
  if (folded.size() >= 2 && allDigits(std::string_view(folded).substr(1))) {
    char letter = folded[0];
    std::string n = normalNumber(std::string_view(folded).substr(1));
    // The letter v has a form only under VirtualCables; with Lines, "v2" falls through to the end
    // and comes back as typed.
    if (letter == 'l' || letter == 'm' || letter == 's' || letter == 'v') {
      if (naming == CableNaming::VirtualCables) return "Virtual Cable " + n;
      if (letter == 'l') return "Line " + n + std::string(kCableSuffix);
      if (letter == 'm') return "Mic " + n + std::string(kCableSuffix);
      if (letter == 's') return "S/PDIF " + n + std::string(kCableSuffix);
    }
  }
  if (folded == "mapper") return std::string(kMapper);
  // The text as typed, not its folded copy, so the letter case of a real device name survives.
  return std::string(spec);
}

std::string reverse(std::string_view name) {
  if (name == kMapper) return "mapper";
  struct Form {
    std::string_view prefix, suffix, shortLetter;
  };
  static constexpr std::array<Form, 4> forms{{
      {"Virtual Cable ", "", "v"},
      {"Line ", kCableSuffix, "l"},
      {"Mic ", kCableSuffix, "m"},
      {"S/PDIF ", kCableSuffix, "s"},
  }};
  for (const Form& f : forms)
    if (auto d = digitsBetween(name, f.prefix, f.suffix))
      return std::string(f.shortLetter) + std::string(*d);
  return std::string(name);
}

}  // namespace

std::string translateSpecialDeviceNames(std::string_view spec, Direction direction,
                                        CableNaming naming) {
  return direction == Direction::Reverse ? reverse(spec) : forward(spec, naming);
}

}  // namespace ondix
