#pragma once
// Numbered choice among candidates, with the selection grammar for multiple choice.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corekit {

// Shows the prompt through the terminal and reads one line without its end; nullopt at end
// of input; kInterruptAnswer when the user interrupted the reading.
std::optional<std::string> input(const std::string& prompt = "");

enum class Multiple { No, Yes };
enum class AskOnSingle { No, Yes };

struct SelectOptions {
  std::optional<std::string> prompt;  // heading; a default one when absent
  Multiple multiple = Multiple::No;
  AskOnSingle askOnSingle = AskOnSingle::No;
};

// Lets the user choose among the display texts: the list is shown sorted by text in code
// point order and numbered from 1. Returns the chosen indexes into `texts`: one for a
// single choice; for multiple choice, in the order of the shown list (possibly none).
// Throws CommandError "No matches found" / "No option selected", ValueError for answers
// outside the grammar, IOError at end of input.
std::vector<size_t> selectIndexes(const std::vector<std::string>& texts,
                                  const SelectOptions& opts = {});

// selectIndexes over any entries, with `ftran` giving each entry's display text.
template <typename T, typename F>
std::vector<T> selectMatch(const std::vector<T>& matches, F ftran, const SelectOptions& opts = {}) {
  std::vector<std::string> texts;
  texts.reserve(matches.size());
  for (const auto& m : matches) texts.push_back(ftran(m));
  std::vector<T> chosen;
  for (size_t i : selectIndexes(texts, opts)) chosen.push_back(matches[i]);
  return chosen;
}
// selectMatch over texts that are their own display texts.
inline std::vector<std::string> selectMatch(const std::vector<std::string>& matches,
                                            const SelectOptions& opts = {}) {
  return selectMatch(
      matches, [](const std::string& s) { return s; }, opts);
}
// A single choice: the one chosen entry.
template <typename T, typename F>
T selectOne(const std::vector<T>& matches, F ftran, std::optional<std::string> prompt = {},
            AskOnSingle askOnSingle = AskOnSingle::No) {
  return selectMatch(matches, ftran, SelectOptions{std::move(prompt), Multiple::No, askOnSingle})
      .front();
}

// While one exists (they nest), a selection that would have to ask the user fails instead
// with CommandError "This would need a choice among ...", naming the candidates: for work
// that must never wait for an answer (an editor holding the terminal, input that is no
// terminal). A single candidate is still taken without a question.
class NoQuestions {
 public:
  NoQuestions();
  ~NoQuestions();
  NoQuestions(const NoQuestions&) = delete;
  NoQuestions& operator=(const NoQuestions&) = delete;
  // True while some NoQuestions exists.
  static bool active();
};

// Positions (0-based, ascending) that `answer` selects out of `count` entries by the
// selection grammar: "all"; numbers and ranges ("2-5" or "2..5") separated by blanks, tabs
// or commas; a leading "!" selects every entry not named. Throws ValueError for answers
// outside the grammar and IndexError for the first number outside 1..count.
std::vector<size_t> collectSelections(size_t count, const std::string& answer);

// Thrown by collectSelections for a number outside 1..count: "7 is not a valid index".
class IndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of the "selection" help topic, lines separated by line ends.
std::string selectionHelp();
// Prints the "selection" help topic through msg.
void helpSelection();

}  // namespace corekit
