/*
 * Reads, checks, strips and writes the bound on a repeater's delay. The configuration setting and
 * the launch-line option share one number check, wholeMs, and differ in the error they throw. Zero
 * travels through the parsers as an ordinary value meaning no bound; delayBoundInForce turns it
 * into nullopt at the very end, so that an option of 0 can override a setting that gives a bound.
 */
#include "repeaters/delaybound.h"

#include <charconv>

#include "corekit/conf.h"
#include "failures/failures.h"

namespace ondix {

namespace {

std::optional<int> wholeMs(const std::string& text) {
  int ms = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // The whole text must be used up, so "500ms" is refused, as are "+500" and " 500", which
  // from_chars does not accept. "-1" parses and falls to the range check; a number too big for int
  // comes back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || ms < 0 ||
      ms > kMostDelayBoundMs)
    return std::nullopt;
  return ms;
}

std::string range() {
  return "a whole number of milliseconds from 0 (no bound) to " + std::to_string(kMostDelayBoundMs);
}

int optionValue(const std::string& text) {
  if (auto ms = wholeMs(text)) return *ms;
  throw failures::ValueError(std::string(kDelayBoundOption) + " is " + range() + ", not \"" + text +
                             "\"");
}

}  // namespace

int delayBoundOfSetting(const std::optional<std::string>& value) {
  if (!value || value->empty()) return kDefaultDelayBoundMs;
  if (auto ms = wholeMs(*value)) return *ms;
  throw failures::ValueError(std::string(kDelayBoundKey) + " in section " + kDelayBoundSection +
                             " must be " + range() + ", not \"" + *value + "\"");
}

int configuredDelayBound() {
  return delayBoundOfSetting(corekit::conf().get(kDelayBoundSection, kDelayBoundKey));
}

std::size_t delayBoundOptionLength(const std::vector<std::string>& words, std::size_t at) {
  if (at >= words.size()) return 0;
  const std::string& word = words[at];
  // A last option without a value counts as one word, so a caller that skips this many never
  // passes the end.
  if (word == kDelayBoundOption) return at + 1 < words.size() ? 2 : 1;
  if (word.starts_with(std::string(kDelayBoundOption) + "=")) return 1;
  return 0;
}

// Each value is checked even if a later one replaces it, so a bad earlier value still throws.
std::optional<int> delayBoundOption(const std::vector<std::string>& words) {
  std::optional<int> bound;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == kDelayBoundOption) {
      if (i + 1 == words.size())
        throw failures::ValueError(std::string(kDelayBoundOption) +
                                   " needs a value in milliseconds (" +
                                   std::string(kDelayBoundOption) + " 500)");
      // The index moves onto the value, so the value is never taken for an option itself.
      bound = optionValue(words[++i]);
    } else if (word.starts_with(std::string(kDelayBoundOption) + "=")) {
      bound = optionValue(word.substr(kDelayBoundOption.size() + 1));
    }
  }
  return bound;
}

std::vector<std::string> withoutDelayBound(const std::vector<std::string>& words) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < words.size();) {
    std::size_t n = delayBoundOptionLength(words, i);
    if (n == 0) rest.push_back(words[i++]);
    // A kept word has already moved the index, and n is 0 then. From {"a", "--delay-bound", "500",
    // "b"} the index goes 1, 3, 4 and {"a", "b"} remains.
    i += n;
  }
  return rest;
}

std::vector<std::string> delayBoundWords(int boundMs) {
  return {std::string(kDelayBoundOption), std::to_string(boundMs)};
}

std::optional<int> delayBoundInForce(std::optional<int> option) {
  // The configuration is read only when no option is given, so a malformed setting does not stop a
  // line that carries its own bound.
  int ms = option ? *option : configuredDelayBound();
  if (ms == 0) return std::nullopt;
  return ms;
}

}  // namespace ondix
