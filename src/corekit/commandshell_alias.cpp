// The alias and print commands' alias half: define, show, list and remove aliases.
#include <algorithm>

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/commandshell.h"
#include "corekit/errors.h"
#include "corekit/message.h"

namespace corekit {

namespace {

// A name that begins one of these words would hide the way out of a bad alias.
bool isReserved(const std::string& lowerName) {
  // Expects a folded name, as these words are in lower case. "ex" is refused because "exit" begins
  // with it, while "exits" is allowed; an empty name begins every word and is refused too.
  for (const char* word : {"about", "alias", "errtrace", "eof", "exit", "help", "quit"})
    if (std::string(word).starts_with(lowerName)) return true;
  return false;
}

}  // namespace

std::string CommandShell::aliasListing() const {
  const IniSection* sect = aliasSection();
  if (!sect || sect->empty()) return "No aliases";
  auto items = sect->items();
  if (items.empty()) return "No aliases";
  std::sort(items.begin(), items.end());
  std::string text = "Aliases:";
  for (const auto& [name, expansion] : items) text += "\n   " + name + " = " + expansion;
  return text;
}

CommandResult CommandShell::do_alias(const std::string& arg) {
  if (arg.empty()) {
    msgText(aliasListing());
    return {};
  }
  if (arg[0] == '-') {
    // Only the first dash is cut here; later names may bring their own, which the loop drops.
    // "-foo -bar" gives the names "foo" and "bar".
    std::string rest = arg.substr(1);
    if (strip(rest).empty()) throw SyntaxError("Must specify an alias to remove");
    auto names = splitArgs(rest);
    std::vector<std::string> said;
    conf_.changeUserFile([&](IniSection& user) {
      // The messages are collected afresh inside the change and shown only after changeUserFile
      // returns, so no removal is announced when the file could not be written.
      said.clear();
      for (std::string name : names) {
        if (!name.empty() && name[0] == '-') name.erase(0, 1);
        name = casefold(name);
        // The change sees the user's own settings alone; aliases from the defaults file are not
        // touched.
        IniSection* sect = user.section(AliasSect);
        if (sect && sect->hasValue(name)) {
          sect->remove(name);
          said.push_back("Alias " + name + " removed");
        } else {
          said.push_back("No " + name + " alias");
        }
      }
    });
    for (const auto& line : said) msg(line);
    return {};
  }
  auto args = splitArgs(arg);
  std::string name = casefold(args.at(0));
  if (isReserved(name)) throw ValueError(args[0] + " is not allowed as an alias");
  if (args.size() == 1) {
    const IniSection* sect = aliasSection();
    auto expansion = sect ? sect->value(name) : std::nullopt;
    if (expansion)
      msg(name + " aliased to " + *expansion);
    else
      msg("No " + name + " alias");
    return {};
  }
  // Takes the expansion from the raw text and not from the split words, so its quotes and inner
  // blanks survive: `p2 print  "a b"` stores `print  "a b"`.
  size_t end = 0;
  while (end < arg.size() && !isBlank(arg[end])) ++end;
  std::string expansion = lstrip(arg.substr(end));
  conf_.changeUserFile([&](IniSection& user) { user.setdefault(AliasSect).set(name, expansion); });
  msg(name + " aliased to " + expansion);
  return {};
}

}  // namespace corekit
