#pragma once
// The bound on a repeater's delay: the [Global] setting DelayBoundMs and the launch-line
// option --delay-bound MS (or --delay-bound=MS) of the kinds that measure their delay.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondix {

inline constexpr const char* kDelayBoundSection = "Global";
inline constexpr const char* kDelayBoundKey = "DelayBoundMs";
inline constexpr std::string_view kDelayBoundOption = "--delay-bound";

// The bound a repeater has when neither its line nor the setting gives one: five times
// SoX repeaters' latency aim of 100 ms. A SoX repeater that is well reads 60-150 ms, one
// that ran dry once about a second, a loop 30-40 ms; so only a delay that has grown
// several times over what the repeater started with crosses it.
inline constexpr int kDefaultDelayBoundMs = 500;
inline constexpr int kMostDelayBoundMs = 60000;

// The bound the setting's value gives in ms: kDefaultDelayBoundMs when it is missing or
// empty, 0 for no bound. Throws failures::ValueError naming the setting for a value that
// is no whole number from 0 to kMostDelayBoundMs.
int delayBoundOfSetting(const std::optional<std::string>& value);

// The same, read from the program's configuration.
int configuredDelayBound();

// The number of words at words[at] that make the option ("--delay-bound 500": 2,
// "--delay-bound=500" or a last "--delay-bound": 1), 0 when words[at] is not it.
std::size_t delayBoundOptionLength(const std::vector<std::string>& words, std::size_t at);

// The bound the option gives among these words (the last one counts; 0 for no bound),
// nullopt when none does. Throws failures::ValueError naming the option for a value that
// is missing or no whole number from 0 to kMostDelayBoundMs.
std::optional<int> delayBoundOption(const std::vector<std::string>& words);

// The words without the option and its value.
std::vector<std::string> withoutDelayBound(const std::vector<std::string>& words);

// The option's words as lines write them: {"--delay-bound", "500"}.
std::vector<std::string> delayBoundWords(int boundMs);

// The bound in force: the option's when given, else the setting's; nullopt for no bound.
std::optional<int> delayBoundInForce(std::optional<int> option);

}  // namespace ondix
