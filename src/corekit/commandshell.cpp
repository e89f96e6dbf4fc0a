/*
 * Runs command lines, either one built from the program's arguments or many read in a loop. Both
 * ways meet in runLine, which lets fixLine rewrite the text (aliases, "!", abbreviated words,
 * help), cuts it with parseLine and calls the handler found under the canonical word. Failures are
 * reported there, and errorLines_ decides on which stream; run switches it for the length of a
 * single command. The result then becomes an exit status in run or decides in cmdloop whether to
 * go on.
 */
#include "corekit/commandshell.h"

#include <algorithm>
#include <ostream>

#include "corekit/aliases.h"
#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "corekit/terminal.h"
#include "platform/console.h"

namespace corekit {

bool endsLoop(const CommandResult& r) {
  if (const auto* b = std::get_if<bool>(&r)) return *b;
  if (const auto* i = std::get_if<int>(&r)) return *i != 0;
  if (const auto* s = std::get_if<std::string>(&r)) return !s->empty();
  return false;
}

CommandShell::CommandShell(Conf& conf) : conf_(conf) { registerBuiltins(); }

CommandShell::~CommandShell() = default;

// Words are compared exactly here, so two that differ only in letter case are both kept.
void CommandShell::addCommand(Command c) {
  for (auto& existing : commands_) {
    if (existing.word == c.word) {
      existing = std::move(c);
      return;
    }
  }
  commands_.push_back(std::move(c));
}

void CommandShell::addHelpTopic(const std::string& topic, std::function<void()> show) {
  topics_[topic] = std::move(show);
}

// The pointer goes into commands_ and holds only until the next addCommand, which may move or
// overwrite the entries.
const CommandShell::Command* CommandShell::command(const std::string& word) const {
  for (const auto& c : commands_)
    if (c.word == word) return &c;
  return nullptr;
}

int CommandShell::run(const std::vector<std::string>& args) {
  if (!args.empty()) {
    // The destructor puts the output mode back even when runLine lets an ExitRequest or
    // StartupError through.
    struct ErrorsAside {
      ErrorLines& where;
      explicit ErrorsAside(ErrorLines& w) : where(w) { where = ErrorLines::ToErrorOutput; }
      ~ErrorsAside() { where = ErrorLines::ToOutput; }
    } errorsAside(errorLines_);
    LineRun ran = runLine(lineFromArgs(args));
    // Must come before the look at the result: a failed line carries an empty result, which would
    // otherwise give status 0.
    if (ran.outcome == Outcome::Failed) return kFailedCommandStatus;
    const CommandResult& r = ran.result;
    if (const auto* b = std::get_if<bool>(&r)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<int>(&r)) return *i;
    if (const auto* s = std::get_if<std::string>(&r)) {
      terminal().err() << *s << "\n" << std::flush;
      return 1;
    }
    return 0;
  }
  intro = strip(description) + "\n\n" + conf_.name + " revision " + conf_.version +
          ", type \"help\" or \"?\" for help.";
  try {
    terminal().setTitle(conf_.name);
  } catch (...) {  // a title is a nicety; the console may refuse it
  }
  cmdloop();
  return 0;
}

void CommandShell::cmdloop() {
  Terminal& t = terminal();
  std::vector<std::string> words;
  // The completion words are copied once, so a command added while the loop runs is not among
  // them.
  for (const auto& c : commands_) words.push_back(c.word);
  t.setCompletionWords(words);
  t.out() << intro << "\n" << std::flush;
  struct InLoop {
    bool& flag;
    explicit InLoop(bool& f) : flag(f) { flag = true; }
    ~InLoop() { flag = false; }
  } inLoop(interactive_);
  while (true) {
    auto line = t.readLine(prompt());
    // End of input is run as the line "EOF", which folds to the built-in "eof" and so reaches
    // do_quit, whose true result ends the loop.
    if (endsLoop(onecmd(line ? *line : "EOF"))) break;
  }
}

std::string CommandShell::prompt() const { return conf_.name + "> "; }

CommandResult CommandShell::emptyline() { return false; }

void CommandShell::unrecognised(const std::string& line) {
  Terminal& t = terminal();
  std::ostream& out = errorLines_ == ErrorLines::ToErrorOutput ? t.err() : t.out();
  out << "*** Unknown syntax: " << line << "\n" << std::flush;
}

void CommandShell::showErrorLine(const std::string& text) {
  if (errorLines_ == ErrorLines::ToErrorOutput)
    msgError(text);
  else
    msgText(text);
}

CommandResult CommandShell::onecmd(const std::string& line) { return runLine(line).result; }

// Reports failures itself and marks them Failed, so that run can tell them from a command that
// gave nothing. ExitRequest and StartupError are passed on; without their own handlers the last
// catch would turn them into error lines and the program would carry on.
CommandShell::LineRun CommandShell::runLine(const std::string& line) {
  try {
    // Drops an interrupt left over from before, so that it does not stop this line's command.
    platform::clearInterrupt();
    ParsedLine p = parseLine(fixLine(line, false));
    if (p.line.empty()) return {emptyline()};
    // An exact lookup is enough, since fixLine has already put in the canonical word where one
    // matched.
    const Command* c = p.command ? command(*p.command) : nullptr;
    if (!c) {
      unrecognised(p.line);
      return {{}, Outcome::Failed};
    }
    return {c->run(p.args)};
  } catch (const ExitRequest&) {
    throw;
  } catch (const StartupError&) {
    throw;
  } catch (const KeyboardInterrupt&) {
    platform::clearInterrupt();
    showErrorLine("Keyboard interrupt");
  } catch (...) {
    reportFailure(std::current_exception(), __FILE__, __LINE__);
  }
  return {{}, Outcome::Failed};
}

void CommandShell::reportFailure(std::exception_ptr failure, const std::string& file, int line) {
  showErrorLine(
      err(failure, file, line,
          errorLines_ == ErrorLines::ToErrorOutput ? ErrorForm::TextAlone : ErrorForm::WithKind));
}

// Picks the quoting before the line is built, so it repeats the matching of fixLine without asking
// the user: an exact word wins, then a single prefix match, and anything else is treated as words.
// If only print begins with "pr", the arguments `pr` and `a  b` give the line `pr a  b`, unquoted.
std::string CommandShell::lineFromArgs(const std::vector<std::string>& args) {
  ArgText form = ArgText::Words;
  if (!args.empty() && !findAlias(aliasSection(), args[0])) {
    std::string typed = casefold(args[0]);
    std::vector<const Command*> named;
    for (const auto& c : commands_)
      if (casefold(c.word).starts_with(typed)) named.push_back(&c);
    auto exact = std::find_if(named.begin(), named.end(),
                              [&](const Command* c) { return casefold(c->word) == typed; });
    if (exact != named.end())
      form = (*exact)->argText;
    else if (named.size() == 1)
      form = named[0]->argText;
  }
  return corekit::lineFromArgs(args, form);
}

// Returns the line that runLine will parse. "?pr" is read as "help pr"; the rest, "pr", then goes
// through this method again with doHelp set and becomes "print", giving "help print" when no other
// command begins with "pr". With doHelp set neither aliases nor a further "help" are rewritten, so
// the recursion goes one level deep.
std::string CommandShell::fixLine(const std::string& line, bool doHelp) {
  std::string current = doHelp ? line : expandLine(line);
  if (!current.empty() && current[0] == '!') current = "script " + current.substr(1);
  ParsedLine p = parseLine(current);
  if (!p.command) return p.line;
  std::string fixed = p.line;
  try {
    std::string canonical = matchCommandWord(*p.command);
    // The command word opens the line, so find gives position 0 and only that word is replaced;
    // the argument text stays untouched.
    fixed.replace(fixed.find(*p.command), p.command->size(), canonical);
  } catch (const Error&) {
    // No match, a cancelled or unusable choice: the line stays as typed.
  } catch (const IndexError&) {
  }
  if (!doHelp && parseLine(fixed).command == "help") {
    std::string rest = fixed;
    rest.erase(rest.find("help"), 4);
    fixed = "help " + fixLine(lstrip(rest), true);
  }
  return fixed;
}

std::map<std::string, std::string> CommandShell::commandWordMap() const {
  std::map<std::string, std::string> table;
  // Of two words that fold alike, the one registered later wins.
  for (const auto& c : commands_) table[casefold(c.word)] = c.word;
  return table;
}

std::string CommandShell::matchCommandWord(const std::string& cmdWord) {
  auto table = commandWordMap();
  std::string typed = casefold(cmdWord);
  // A whole word wins over longer words that it begins, so it never leads to a question.
  if (auto it = table.find(typed); it != table.end()) return it->second;
  std::vector<std::string> matches;
  for (const auto& [lower, canonical] : table)
    if (lower.starts_with(typed)) matches.push_back(canonical);
  if (matches.empty()) throw CommandError("No valid command matches \"" + typed + "\"");
  if (matches.size() == 1) return matches[0];
  // Sort before asking: the chosen index is applied to this same vector.
  std::sort(matches.begin(), matches.end());
  SelectOptions opts;
  opts.prompt = "Which command did you mean?";
  return matches[selectIndexes(matches, opts).at(0)];
}

// The pointer goes into the merged settings, which Conf::load replaces, so fetch it again after
// each changeUserFile.
const IniSection* CommandShell::aliasSection() const {
  return conf_.merged().section(kAliasSection);
}

std::string CommandShell::expandLine(const std::string& cmd) {
  if (strip(cmd).empty()) return cmd;
  return translateAliases(cmd, false);
}

std::string CommandShell::translateAliases(const std::string& cmd, bool getHelp) {
  return getHelp ? aliasHelp(cmd, aliasSection()) : expandAliases(cmd, aliasSection());
}

std::optional<script::Value> CommandShell::setting(const std::string& name) const {
  if (name == "name") return conf_.name;
  if (name == "version") return conf_.version;
  if (name == "prompt") return prompt();
  if (name == "confFile") return conf_.confFile;
  return std::nullopt;
}

}  // namespace corekit
