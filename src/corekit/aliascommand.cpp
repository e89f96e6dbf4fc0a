// The alias command: define, show, list and remove aliases.
#include "corekit/aliascommand.h"

#include <algorithm>

#include "corekit/aliases.h"
#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "corekit/message.h"

namespace corekit {

namespace {

const char* const kAliasHelp =
    "Defines or shows one or all aliases or removes one or more aliases.  Examples:\n"
    "   alias cl clear\n"
    "   cl  (clears the screen)\n"
    "   alias cl  (shows that alias)\n"
    "   alias  (lists all aliases)\n"
    "   alias -cl  (removes the indicated aliases)\n"
    "Parameters are also allowed:\n"
    "   alias pr1 print Parameter 1 is %1\n"
    "   pr1 blah  (same as print Parameter 1 is blah)\n"
    "   alias pr1n print Parameter 1 is %1 and the rest are %2-\n"
    "   pr1n blah a b c  (same as print Parameter 1 is blah and the rest are a b c)";

// A name that begins one of these words would hide the way out of a bad alias.
bool isReserved(const std::string& lowerName) {
  // The test is whether the reserved word starts with the name: "e" and "exi" are refused, "exits"
  // is allowed. An empty name begins every word and is refused too.
  for (const char* word : {"about", "alias", "errtrace", "eof", "exit", "help", "quit"})
    if (std::string(word).starts_with(lowerName)) return true;
  return false;
}

// The aliases of the merged configuration, sorted, or "No aliases".
std::string aliasListing(const Conf& conf) {
  const IniSection* sect = conf.merged().section(kAliasSection);
  if (!sect || sect->empty()) return "No aliases";
  auto items = sect->items();
  if (items.empty()) return "No aliases";
  std::sort(items.begin(), items.end());
  std::string text = "Aliases:";
  for (const auto& [name, expansion] : items) text += "\n   " + name + " = " + expansion;
  return text;
}

// Showing and listing read the merged configuration, while defining and removing work on the user
// file. An alias can therefore be shown and yet be reported as missing when removed, if the user
// file does not hold it.
CommandResult runAlias(Conf& conf, const std::string& arg) {
  if (arg.empty()) {
    msgText(aliasListing(conf));
    return {};
  }
  if (arg[0] == '-') {
    std::string rest = arg.substr(1);
    if (strip(rest).empty()) throw SyntaxError("Must specify an alias to remove");
    auto names = splitArgs(rest);
    std::vector<std::string> said;
    conf.changeUserFile([&](IniSection& user) {
      // Starting afresh on each run keeps the report right should the callback run more than once.
      // The lines are printed after changeUserFile returns, so a change that throws announces
      // nothing.
      said.clear();
      for (std::string name : names) {
        // Each name may carry its own dash, so "alias -a -b" removes both a and b.
        if (!name.empty() && name[0] == '-') name.erase(0, 1);
        name = casefold(name);
        IniSection* sect = user.section(kAliasSection);
        // A name given twice is removed the first time and reported as missing the second.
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
  // Names are stored folded, which is the form findAlias looks up first.
  std::string name = casefold(args.at(0));
  // This comes before the one-word case, so "alias ex" is refused rather than shown.
  if (isReserved(name)) throw ValueError(args[0] + " is not allowed as an alias");
  if (args.size() == 1) {
    const IniSection* sect = conf.merged().section(kAliasSection);
    auto expansion = sect ? sect->value(name) : std::nullopt;
    if (expansion)
      msg(name + " aliased to " + *expansion);
    else
      msg("No " + name + " alias");
    return {};
  }
  // The expansion is cut from the raw text, not rebuilt from the split words, so its quotes and
  // inner blanks survive: "alias p print "a  b"" keeps both. The split above still has to succeed,
  // so an unclosed quote throws before anything is stored.
  size_t end = 0;
  while (end < arg.size() && !isBlank(arg[end])) ++end;
  std::string expansion = lstrip(arg.substr(end));
  conf.changeUserFile(
      [&](IniSection& user) { user.setdefault(kAliasSection).set(name, expansion); });
  msg(name + " aliased to " + expansion);
  return {};
}

}  // namespace

void addAliasCommand(CommandShell& shell) {
  // The configuration is fetched from the shell at each call; the lambda holds a reference, so the
  // shell must outlive it.
  shell.addCommand({"alias", kAliasHelp,
                    [&shell](const std::string& arg) { return runAlias(shell.conf(), arg); }});
}

}  // namespace corekit
