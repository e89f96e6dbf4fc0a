/*
 * Recognises, reads and writes the option words of a loop. loopOptionLength only measures an
 * option, so a line can be split before its values are judged; loopLatencyOf then walks the words
 * and throws on the first it cannot accept. loopLatencyWords writes the two-word form that both
 * read back.
 */
#include "loop/loopoptions.h"

#include <charconv>

#include "failures/failures.h"
#include "repeaters/delaybound.h"

namespace ondix {

namespace {

constexpr std::string_view kLatency = "--latency";
constexpr int kMostLatencyMs = 10000;

}  // namespace

std::size_t loopOptionLength(const std::vector<std::string>& words, std::size_t at) {
  if (at >= words.size()) return 0;
  const std::string& word = words[at];
  // A last "--latency" without its value still counts as an option, one word long, so
  // loopLatencyOf can report the missing value.
  if (word == kLatency) return at + 1 < words.size() ? 2 : 1;
  if (word.starts_with(std::string(kLatency) + "=")) return 1;
  return delayBoundOptionLength(words, at);
}

int parseLoopLatency(const std::string& text) {
  int ms = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // The whole text must be the number: "30ms" stops early at "m", and an overflowing number sets
  // error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || ms < 1 ||
      ms > kMostLatencyMs)
    throw failures::ValueError("A loop's latency is a whole number of milliseconds from 1 to " +
                               std::to_string(kMostLatencyMs) + ", not \"" + text + "\"");
  return ms;
}

std::optional<int> loopLatencyOf(const std::vector<std::string>& words) {
  std::optional<int> latency;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == kLatency) {
      if (i + 1 == words.size())
        throw failures::ValueError("--latency needs a value in milliseconds (--latency 30)");
      latency = parseLoopLatency(words[++i]);
    } else if (word.starts_with(std::string(kLatency) + "=")) {
      latency = parseLoopLatency(word.substr(kLatency.size() + 1));
    } else if (std::size_t n = delayBoundOptionLength(words, i)) {
      // The loop's own ++i takes the last step: a two-word bound at 0 moves i to 1, then 2.
      i += n - 1;
    } else {
      throw failures::ValueError("\"" + word +
                                 "\" is no loop option (a loop takes --latency MS and "
                                 "--delay-bound MS)");
    }
  }
  return latency;
}

std::vector<std::string> loopLatencyWords(int latencyMs) {
  return {std::string(kLatency), std::to_string(latencyMs)};
}

}  // namespace ondix
