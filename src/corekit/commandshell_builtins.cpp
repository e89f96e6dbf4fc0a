// The shell's built-in commands: help, about, quit/exit/EOF, clear/cls and errTrace.
#include <algorithm>
#include <ostream>

#include "corekit/aliascommand.h"
#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/commandshell.h"
#include "corekit/helptext.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "corekit/terminal.h"
#include "platform/console.h"

namespace corekit {

namespace {

const char* const kQuitHelp = "Exit the program.  EOF, quit, and exit are identical.";
const char* const kClearHelp = "Clears the screen.";

// Splits at blanks only; quotes have no meaning here.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  // The added blank ends the last word, which would otherwise never be pushed.
  for (char c : text + " ") {
    if (isBlank(c)) {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return out;
}

}  // namespace

// Called from the constructor, so commands added later can replace a built-in by using the same
// word. The handlers capture `this`; in a copied shell they would still act on the first one, and
// the class therefore has to stay uncopyable.
void CommandShell::registerBuiltins() {
  struct Entry {
    const char* word;
    const char* help;
    CommandResult (CommandShell::*run)(const std::string&);
    ArgText argText = ArgText::Words;
  };
  static const Entry table[] = {
      {"help", "Print help for the program or its commands.", &CommandShell::do_help},
      {"about", "Report the app name and version info (same as what prints on startup).",
       &CommandShell::do_about},
      {"quit", kQuitHelp, &CommandShell::do_quit},
      {"exit", kQuitHelp, &CommandShell::do_quit},
      {"eof", kQuitHelp, &CommandShell::do_quit},
      {"clear", kClearHelp, &CommandShell::do_clear},
      {"cls", kClearHelp, &CommandShell::do_clear},
      {"errTrace",
       "Provides a very brief traceback for the last-generated error.\n"
       "The traceback only shows file names (no paths) and line numbers.",
       &CommandShell::do_errTrace},
      {"print", "Print a line of text.", &CommandShell::do_print, ArgText::Text},
  };
  for (const auto& e : table)
    addCommand({e.word, e.help,
                [this, run = e.run](const std::string& a) { return (this->*run)(a); }, Listed::Yes,
                e.argText});
  addAliasCommand(*this);
  addHelpTopic("selection", [] { msgText(selectionHelp()); });
}

// Tries a single word as an alias, then as a command, and whatever is left as a topic. fixLine has
// normally completed an abbreviated command already, so "help pr" can arrive here as "print".
CommandResult CommandShell::do_help(const std::string& arg) {
  auto ws = words(arg);
  if (ws.size() == 1) {
    std::string aliased = translateAliases(ws[0], true);
    // Text that comes back unchanged means that the word is no alias. An alias is therefore shown
    // in preference to a command of the same name.
    if (aliased != ws[0]) {
      msgText(aliased);
      return {};
    }
    const Command* found = nullptr;
    int count = 0;
    for (const auto& c : commands_) {
      if (casefold(c.word) == casefold(ws[0])) {
        found = &c;
        ++count;
      }
    }
    // Two commands whose words differ only in letter case give a count of 2; neither is shown, and
    // the argument goes on to the topics.
    if (count == 1) {
      msgText(formatHelp(found->help));
      return {};
    }
  }
  // Topics are looked up by the whole argument, letter case included, so "selection" finds its
  // topic but "sel" or "Selection" does not.
  if (arg.empty()) {
    printHelpListing();
  } else if (auto it = topics_.find(arg); it != topics_.end()) {
    it->second();
  } else {
    terminal().out() << "*** No help on " << arg << "\n" << std::flush;
  }
  return {};
}

void CommandShell::printHelpListing() {
  std::vector<std::string> listed;
  for (const auto& c : commands_)
    if (c.listed == Listed::Yes) listed.push_back(c.word);
  std::sort(listed.begin(), listed.end());
  // A topic that shares its name with a command is left out here, even when that command is not
  // listed.
  std::vector<std::string> topics;
  for (const auto& [topic, show] : topics_)
    if (!command(topic)) topics.push_back(topic);
  int width = terminal().width();
  std::ostream& out = terminal().out();
  out << "\n" << topicBlock("Commands (type help <command> for more):", listed, width) << "\n";
  if (!topics.empty()) out << topicBlock("Other help topics:", topics, width) << "\n";
  out << std::flush;
}

CommandResult CommandShell::do_about(const std::string&) {
  if (!intro.empty()) msgText(intro);
  return {};
}

CommandResult CommandShell::do_quit(const std::string&) {
  msg("Quit");
  // True is what makes endsLoop stop the interactive loop.
  return true;
}

CommandResult CommandShell::do_clear(const std::string&) {
  platform::clearScreen();
  return std::string();
}

CommandResult CommandShell::do_errTrace(const std::string&) {
  msgText(errTrace());
  return {};
}

CommandResult CommandShell::do_print(const std::string& arg) {
  msgText(arg);
  return {};
}

}  // namespace corekit
