#pragma once
// The options of a loop repeater as words on its launch line: "--latency MS" (or
// "--latency=MS"), the delay the loopback aims at, and "--delay-bound MS"
// (repeaters/delaybound.h).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ondix {

// The latency a loop takes when neither its line nor [DefaultLoopOptions] gives one: the
// lowest that carried a steady tone for 30 s without a gap in every run on a two-core
// machine under load (20 ms had gaps once with six busy processes beside it).
inline constexpr int kDefaultLoopLatencyMs = 30;

// The number of words at words[at] that make one loop option ("--latency 30": 2,
// "--latency=30": 1), 0 when words[at] is no loop option.
std::size_t loopOptionLength(const std::vector<std::string>& words, std::size_t at);

// The latency that option words give (the last one counts), nullopt when they give none.
// Throws failures::ValueError for an option that is not a loop option, or a latency that
// is no whole number of milliseconds from 1 to 10000 (a bound on the delay is passed over).
std::optional<int> loopLatencyOf(const std::vector<std::string>& words);

// A latency as text, read as loopLatencyOf reads the value of "--latency".
int parseLoopLatency(const std::string& text);

// The option words of a latency, as lines write them: {"--latency", "30"}.
std::vector<std::string> loopLatencyWords(int latencyMs);

}  // namespace ondix
