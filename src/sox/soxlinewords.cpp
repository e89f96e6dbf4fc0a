// How a SoX launch line tells SoX's options from its endpoints and effects.
#include <algorithm>
#include <array>
#include <string_view>

#include "sox/soxkind.h"

namespace ondix {

namespace {

// SoX's options that take the next word as their value (global and format options), and
// Ondix's bound on the delay.
constexpr std::array<std::string_view, 25> kWithValue = {"--delay-bound",
                                                         "--buffer",
                                                         "--input-buffer",
                                                         "--combine",
                                                         "--effects-file",
                                                         "--plot",
                                                         "--replay-gain",
                                                         "--temp",
                                                         "-b",
                                                         "--bits",
                                                         "-c",
                                                         "--channels",
                                                         "-e",
                                                         "--encoding",
                                                         "-r",
                                                         "--rate",
                                                         "-t",
                                                         "--type",
                                                         "-C",
                                                         "--compression",
                                                         "-v",
                                                         "--volume",
                                                         "--add-comment",
                                                         "--comment",
                                                         "--comment-file"};

bool isNumber(std::string_view word) {
  return word.size() > 1 && word.find_first_not_of("-+.0123456789") == std::string_view::npos;
}

}  // namespace

std::size_t SoXKind::optionLength(const std::vector<std::string>& words, std::size_t at,
                                  std::size_t endpointsRead, std::size_t othersRead) const {
  // Between the endpoints, and from the first effect on, every word is no option.
  if (endpointsRead == 1 || othersRead > 0) return 0;
  const std::string& word = words[at];
  if (word.size() < 2 || word.front() != '-' || word == "-d" || word == "-n" || isNumber(word))
    return 0;
  bool takesNext = std::find(kWithValue.begin(), kWithValue.end(), word) != kWithValue.end();
  return takesNext && at + 1 < words.size() ? 2 : 1;
}

}  // namespace ondix
