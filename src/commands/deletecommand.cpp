/*
 * Removes saved repeaters from the user's file after a choice from a list. The names are copied
 * out of the saved section, narrowed by the typed words if there are any, and offered for
 * selection; only the chosen ones are removed, in a single change of the file. The matching stands
 * apart from the command and needs no configuration.
 */
#include "commands/deletecommand.h"

#include <optional>

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/conf.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "corekit/textpattern.h"
#include "repeaters/savedrepeaters.h"

namespace ondix {

namespace {

// One word of the command: a regular expression or a part of a name.
struct NameMatcher {
  // Decides the kind of match: when set, the expression is searched and part stays empty;
  // otherwise part is looked for.
  std::optional<corekit::TextPattern> pattern;
  std::string part;

  explicit NameMatcher(const std::string& word) {
    // The size test comes first so that a one-letter word such as "r" is a plain part. "r:^h"
    // becomes the expression "^h"; "r:" alone gives an empty expression.
    if (word.size() >= 2 && (word[0] == 'r' || word[0] == 'R') && word[1] == ':')
      pattern.emplace(std::string_view(word).substr(2));
    else
      part = word;
  }
  bool matches(const std::string& name) const {
    return pattern ? pattern->search(name) : corekit::containsIgnoringCase(name, part);
  }
};

}  // namespace

std::vector<std::string> matchingNames(const std::vector<std::string>& names,
                                       const std::vector<std::string>& words) {
  // Built in full before the loop over names, so a bad expression in the last word still stops the
  // command before any list is shown.
  std::vector<NameMatcher> matchers;
  for (const std::string& word : words) matchers.emplace_back(word);
  std::vector<std::string> matched;
  for (const std::string& name : names)
    for (const NameMatcher& m : matchers)
      if (m.matches(name)) {
        // Leaving the inner loop at the first hit keeps a name from being listed twice: "h1" with
        // the words "h" and "1" is added once.
        matched.push_back(name);
        break;
      }
  return matched;
}

corekit::CommandResult do_delete(RepeaterShell&, const std::string& args) {
  std::vector<std::string> words = corekit::splitArgs(args);
  corekit::Conf& conf = corekit::conf();
  // Only the user's own entries: those of the defaults file cannot be deleted.
  const corekit::IniSection* saved = conf.userCfg.section(kRepeatersSection);
  if (!saved) {
    corekit::msg("No repeaters to delete.");
    return {};
  }
  // Copies of the names, so the selection and the removal don't depend on the section read here.
  std::vector<std::string> names;
  for (const auto& [name, entry] : saved->sections()) names.push_back(name);
  if (!words.empty()) {
    names = matchingNames(names, words);
    if (names.empty()) {
      corekit::msg("No repeaters matched.");
      return {};
    }
  }
  corekit::SelectOptions options;
  options.prompt = "Select Repeaters To Delete";
  options.multiple = corekit::Multiple::Yes;
  // Asks even when a single name is left, so that "delete desk" with one match doesn't remove it
  // unasked.
  options.askOnSingle = corekit::AskOnSingle::Yes;
  std::vector<std::string> chosen = corekit::selectMatch(names, options);
  // Choosing nothing ends here, before the user file is touched.
  if (chosen.empty()) return {};
  // Looks the section up again in what the callback is given; if it is not there, nothing is
  // removed.
  conf.changeUserFile([&](corekit::IniSection& user) {
    if (corekit::IniSection* section = user.section(kRepeatersSection))
      for (const std::string& name : chosen) section->remove(name);
  });
  return {};
}

const char* const kDeleteHelp =
    "Delete one or more saved repeaters.\n"
    "With no arguments, brings up a list of all saved repeaters from which to select.\n"
    "With arguments, matches each argument against saved repeaters and presents all matches "
    "for selection.\n"
    "If an argument starts with \"r:\", it is a case-insensitive regular expression to match "
    "against repeater names.\n"
    "example: r:^h or r:h$ for all repeaters with names starting or ending with h or H.\n"
    "Otherwise it must be contained within a name, case ignored, to match.\n"
    "Example: h1 for all repeaters whose names contain h1 or H1.";

}  // namespace ondix
