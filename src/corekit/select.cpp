/*
 * Shows candidates as a sorted, numbered list, reads an answer and maps the shown numbers back to
 * positions in the caller's list. A single choice parses one number; a multiple choice goes
 * through collectSelections(), which knows only shown positions, so selectIndexes() translates
 * them through its sort order. Typed numbers stay text until a range check has passed, so their
 * length cannot overflow anything. A process-wide count of NoQuestions objects is consulted before
 * anything is printed and turns a needed question into a failure.
 */
#include "corekit/select.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <set>

#include "corekit/blanks.h"
#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/terminal.h"

namespace corekit {

namespace {

// A whole number as typed: an optional sign and decimal digits, of any size.
struct WholeNumber {
  // May be set for zero as well, as in "-0"; text() and within() then ignore it.
  bool negative = false;
  std::string digits;  // without leading zeros; "0" for zero

  std::string text() const { return (negative && digits != "0" ? "-" : "") + digits; }
  bool within(size_t low, size_t high) const {
    if (negative && digits != "0") return false;
    // Any 18-digit number fits in 64 bits, so stoull cannot overflow. Longer ones are taken to be
    // out of range, which is also why value() should be called only after within() has returned
    // true.
    if (digits.size() > 18) return false;
    size_t v = std::stoull(digits);
    return v >= low && v <= high;
  }
  size_t value() const { return std::stoull(digits); }
};

// Accepts "+7" and "007" as 7 and "000" as 0. Empty text, a sign alone or any other character
// gives nullopt, and so does a minus unless it is allowed.
std::optional<WholeNumber> parseWhole(const std::string& s, bool allowMinus) {
  WholeNumber n;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || (allowMinus && s[i] == '-'))) n.negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  for (size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  }
  size_t first = s.find_first_not_of('0', i);
  n.digits = first == std::string::npos ? "0" : s.substr(first);
  return n;
}

[[noreturn]] void badAnswer(const std::string& answer) {
  throw ValueError("Invalid selection \"" + answer + "\"");
}

// The answer with separators made uniform: runs of blanks, tabs and commas become one
// blank, ".." becomes "-".
std::string normalizeSeparators(const std::string& text) {
  // Only runs are merged, not trimmed: "1,, 2" becomes "1 2", but "1,2," keeps a blank at the end.
  // That yields an empty last word, which collectSelections() rejects.
  std::string out;
  bool inSeparator = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == ',') {
      if (!inSeparator) out += ' ';
      inSeparator = true;
      continue;
    }
    inSeparator = false;
    if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
      out += '-';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Keeps empty parts, so n separators give n + 1 parts and empty text gives one empty part. The
// result is therefore never empty, and front() and back() may be used on it.
std::vector<std::string> splitAt(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t stop = s.find(sep, start);
    parts.push_back(s.substr(start, stop == std::string::npos ? stop : stop - start));
    if (stop == std::string::npos) return parts;
    start = stop + 1;
  }
}

// A count rather than a flag, so that the end of an inner NoQuestions does not allow questions
// while an outer one still exists. Atomic because it is shared by the whole process.
std::atomic<int> noQuestionsDepth{0};

// The failure of a selection that may not ask: the heading and the candidates in the
// order the list would show them.
[[noreturn]] void refuseQuestion(const std::vector<std::string>& texts,
                                 const std::vector<size_t>& order, const std::string& heading) {
  std::string names;
  for (size_t p : order) names += (names.empty() ? "\"" : ", \"") + texts[p] + "\"";
  // The heading goes inside parentheses in the message, so "Select an option:" loses its colon.
  std::string what = strip(heading);
  while (!what.empty() && what.back() == ':') what.pop_back();
  throw CommandError("This would need a choice among " + names + " (" + what +
                     "), and no question can be asked here");
}

}  // namespace

NoQuestions::NoQuestions() { ++noQuestionsDepth; }
NoQuestions::~NoQuestions() { --noQuestionsDepth; }
bool NoQuestions::active() { return noQuestionsDepth.load() > 0; }

std::optional<std::string> input(const std::string& prompt) { return terminal().readLine(prompt); }

std::vector<size_t> collectSelections(size_t count, const std::string& answer) {
  std::string text = strip(answer);
  std::vector<size_t> all(count);
  std::iota(all.begin(), all.end(), size_t{0});
  // Tested before the "!" is removed, so "all" is a word of its own and "!all" is refused as an
  // invalid selection.
  if (casefold(text) == "all") return all;
  bool invert = !text.empty() && text[0] == '!';
  if (invert) text = strip(text.substr(1));

  struct Unit {
    WholeNumber start, end;
  };
  std::vector<Unit> units;
  // All words are parsed before any range is checked, so in "99 x" the bad word is reported rather
  // than the index.
  for (const std::string& word : splitAt(normalizeSeparators(text), ' ')) {
    std::vector<std::string> ends = splitAt(word, '-');
    if (ends.size() > 2) badAnswer(answer);
    // A single number has one part, which is both front and back, so "7" becomes the range 7 to 7.
    // In "-5" the first part is empty and the answer is refused.
    auto start = parseWhole(ends.front(), false);
    auto end = parseWhole(ends.back(), false);
    if (!start || !end) badAnswer(answer);
    units.push_back({*start, *end});
  }

  // The set removes duplicates and sorts: "3 1 3" gives positions 0 and 2.
  std::set<size_t> chosen;
  for (const Unit& u : units) {
    for (const WholeNumber* n : {&u.start, &u.end}) {
      // Checking both ends first makes value() valid and keeps the loop below within count steps.
      if (!n->within(1, count)) throw IndexError(n->text() + " is not a valid index");
    }
    // Typed numbers start at 1 and positions at 0. A reversed range such as 5-2 runs no step and
    // adds nothing.
    for (size_t p = u.start.value(); p <= u.end.value(); ++p) chosen.insert(p - 1);
  }
  if (!invert) return {chosen.begin(), chosen.end()};
  std::vector<size_t> rest;
  for (size_t p : all) {
    if (!chosen.count(p)) rest.push_back(p);
  }
  return rest;
}

std::vector<size_t> selectIndexes(const std::vector<std::string>& texts,
                                  const SelectOptions& opts) {
  if (texts.empty()) throw CommandError("No matches found");
  // Comes before the NoQuestions check, so a lone candidate is still taken while questions are
  // barred.
  if (texts.size() == 1 && opts.askOnSingle == AskOnSingle::No) return {0};

  const bool multiple = opts.multiple == Multiple::Yes;
  std::vector<size_t> order(texts.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // order[p] is the index in texts of the entry shown as number p + 1. For {"pear", "apple"} it is
  // {1, 0}, so answering 1 returns index 1. Equal texts keep the caller's order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return texts[a] < texts[b]; });

  std::string listing =
      opts.prompt.value_or(multiple ? "Select one or more options:" : "Select an option:");
  // Must precede the listing, so that a refused question prints nothing.
  if (NoQuestions::active()) refuseQuestion(texts, order, listing);
  for (size_t p = 0; p < order.size(); ++p) {
    listing += "\n   " + std::to_string(p + 1) + " " + texts[order[p]];
  }
  msgText(listing);

  const std::string question =
      multiple ? "Selections (or Enter to cancel), ! to negate, \"all\" for all: "
               : "Selection (or Enter to cancel): ";
  while (true) {
    std::optional<std::string> typed = input(question);
    if (!typed) throw IOError("End of input while waiting for a selection");
    std::string answer = strip(*typed);
    if (answer.empty()) throw CommandError("No option selected");
    if (multiple) {
      // Only a number outside the list leads to another question; an answer outside the grammar
      // throws ValueError out of the loop and ends the selection.
      try {
        std::vector<size_t> chosen;
        for (size_t p : collectSelections(order.size(), answer)) chosen.push_back(order[p]);
        return chosen;
      } catch (const IndexError& e) {
        msg(e.what());
      }
      continue;
    }
    // The minus is allowed here so that "-3" counts as a number out of range and is asked again,
    // instead of failing as an invalid selection.
    auto number = parseWhole(answer, true);
    if (!number) badAnswer(answer);
    // Compares the normalized text, so "00" and "-0" cancel just as "0" does.
    if (number->text() == "0") throw CommandError("No option selected");
    if (number->within(1, order.size())) return {order[number->value() - 1]};
    msg("Invalid index number");
  }
}

std::string selectionHelp() {
  return "Handling Selection Lists:\n"
         "\n"
         "When a numbered list of options appears followed by a prompt to make one or more "
         "selections, you can type a number to select just that item. When multiple selections "
         "are supported, the following also work:\n"
         "* Type numbers separated by spaces and/or commas to select more than one option.\n"
         "* Type numbers separated by dashes to select a range; for example, 2-5.\n"
         "* Merge these as needed to select complex sets of options; e.g., 2, 4, 6-9, 12.\n"
         "* Type a number, list of numbers, range, or combination, all preceded by an exclamation "
         "mark (!) to select all but the given option(s). Examples: !5 for all but option 5, and "
         "!3 5 6-9 for all but options 3, 5, 6, 7, 8, and 9.\n"
         "* Type \"all\" to select all available options.";
}

void helpSelection() { msgText(selectionHelp()); }

}  // namespace corekit
