/*
 * Shows, changes or clears the default options of repeater types from the typed words. The handler
 * first settles which type is meant, then hands the remaining words to the kind registered for it,
 * which does the reading and writing of options. Reads go to the merged configuration, while
 * changes are made to the user's section inside changeUserFile.
 */
#include "commands/defaultscommand.h"

#include <vector>

#include "corekit/argsplit.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "repeaters/repeater.h"
#include "repeaters/typewords.h"

namespace ondix {

namespace {

void showDefaults(const std::string& type, const std::string& text) {
  corekit::msg("Defaults " + type + " " + text);
}

// Only the user's section reaches clearDefaults. The message follows the file change, so an
// exception there leaves it unsaid.
void clearType(const std::string& type) {
  corekit::conf().changeUserFile([&](corekit::IniSection& user) { clearDefaults(user, type); });
  corekit::msg(type + " defaults cleared");
}

// The defaults of the type as a launch takes them, in their text form.
std::string currentText(const std::string& type) {
  // The result of kindOfType is used without a null test, so the type must be a registered one;
  // the handler passes only words from typeOrder() or typeWord().
  const corekit::IniSection& config = corekit::conf().merged();
  return repeaterRegistry().kindOfType(type)->defaultsText(config, type);
}

// The type's defaults changed by the typed words, stored, and shown as now in force.
void change(const std::string& type, const std::vector<std::string>& words) {
  // Filled inside the callback and shown after changeUserFile has returned, so words the kind
  // refuses with an exception never appear as defaults in force.
  std::string shown;
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    shown = repeaterRegistry().kindOfType(type)->changeDefaults(user, corekit::conf().merged(),
                                                                type, words);
  });
  showDefaults(type, shown);
}

}  // namespace

corekit::CommandResult do_defaults(RepeaterShell&, const std::string& args) {
  std::vector<std::string> words = corekit::splitArgs(args);
  if (words.empty()) {
    for (const std::string& type : typeOrder()) showDefaults(type, currentText(type));
    return {};
  }
  // Only a lone "-" means every type; "- sox" has two words and goes on to the type check below.
  if (words.size() == 1 && words[0] == "-") {
    for (const std::string& type : typeOrder()) clearType(type);
    return {};
  }
  // An empty result means that the first word is no repeater type; the error then lists the known
  // types, separated by commas.
  std::string type = typeWord(words[0]);
  if (type.empty()) {
    std::string types;
    for (const std::string& t : typeOrder()) types += (types.empty() ? "" : ", ") + t;
    throw corekit::SyntaxError("Must specify a repeater type (" + types + ")");
  }
  // With the type gone, the words left decide the action: "-" alone clears, none shows, and
  // anything else is a change, even a "-" followed by more words.
  words.erase(words.begin());
  if (words.size() == 1 && words[0] == "-") {
    clearType(type);
  } else if (words.empty()) {
    showDefaults(type, currentText(type));
  } else {
    change(type, words);
  }
  return {};
}

// Gathers four parts from each kind and leaves out the empty ones. Forms and words each end with a
// newline, but examples begin with one, because the "Examples:" heading they follow has none.
std::string defaultsHelp() {
  std::string repeaters, forms, words, examples;
  for (const auto& kind : repeaterRegistry().kinds()) {
    DefaultsHelp part = kind->defaultsHelp();
    if (!part.repeaters.empty()) repeaters += (repeaters.empty() ? "" : ", ") + part.repeaters;
    if (!part.form.empty()) forms += part.form + "\n";
    if (!part.words.empty()) words += part.words + "\n";
    if (!part.examples.empty()) examples += "\n" + part.examples;
  }
  return "Set or check default values for each repeater type (" + repeaters + ").\n" + forms +
         "defaults <type> -\n"
         "With no arguments, reports current defaults for all repeater types.\n"
         "With a repeater type but no further arguments, reports current defaults for the "
         "given repeater type.\n" +
         words +
         "For all supported repeater types, the final set of options for the repeater type is "
         "then shown.\n"
         "defaults <type> - clears all defaults for that type.\n"
         "defaults - clears all defaults for all types.\n"
         "Examples:" +
         examples;
}

}  // namespace ondix
