#pragma once
// Numbered choice among candidates, with the selection grammar for multiple choice.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corekit {

// Shows the prompt through the terminal and reads one line; nullopt at end of input.
std::optional<std::string> input(const std::string& prompt = "");

enum class Multiple { No, Yes };
enum class AskOnSingle { No, Yes };

struct SelectOptions {
  std::optional<std::string> prompt;  // heading; a default one when absent
  Multiple multiple = Multiple::No;
  AskOnSingle askOnSingle = AskOnSingle::No;
};

// Lets the user choose among the display texts; returns the chosen positions (indexes
// into `texts`), one for a single choice, ascending for multiple choice. Throws
// CommandError "No matches found" / "No option selected", ValueError for answers outside
// the grammar, IOError at end of input.
std::vector<size_t> selectIndexes(const std::vector<std::string>& texts, const SelectOptions& opts = {});

// selectIndexes over any entries, with `ftran` giving each entry's display text.
template <typename T>
std::vector<T> selectMatch(const std::vector<T>& matches, std::function<std::string(const T&)> ftran,
                           const SelectOptions& opts = {}) {
  std::vector<std::string> texts;
  for (const auto& m : matches) texts.push_back(ftran(m));
  std::vector<T> chosen;
  for (size_t i : selectIndexes(texts, opts)) chosen.push_back(matches[i]);
  return chosen;
}

// Positions (0-based, ascending) that `answer` selects out of `count` entries. Throws
// ValueError for answers outside the grammar; an out-of-range number throws IndexError.
std::vector<size_t> collectSelections(size_t count, const std::string& answer);

// Thrown by collectSelections for a number outside 1..count: "7 is not a valid index".
class IndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The lines of the "selection" help topic.
std::string selectionHelp();

}  // namespace corekit
