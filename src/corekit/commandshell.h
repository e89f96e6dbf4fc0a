#pragma once
// CommandShell: the reusable line-oriented command loop. It reads lines from the process's
// terminal, expands aliases, matches command words by unambiguous prefix, runs the command
// and turns every failure of a command into one error line. The alias command, the escape
// command and the release check are parts of their own beside it (aliascommand.h,
// scriptcommand.h, releasecheck.h).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corekit/cmdline.h"
#include "corekit/conf.h"
#include "corekit/script/value.h"

namespace corekit {

// What a command gives back: nothing, a truth value, a whole number or a text. A true
// value, a non-zero number or a non-empty text ends the interactive loop.
using CommandResult = std::variant<std::monostate, bool, int, std::string>;

// Whether a command appears in the help listing.
enum class Listed { Yes, No };

// The exit status of a command given on the program's command line that failed (its
// error line was shown); no successful result gives it.
inline constexpr int kFailedCommandStatus = 2;

class CommandShell {
 public:
  // Runs a command with its argument text (the rest of the line, trimmed).
  using Handler = std::function<CommandResult(const std::string& args)>;

  struct Command {
    std::string word;  // canonical form; matching ignores letter case
    std::string help;  // what "help <word>" prints
    Handler run;
    Listed listed = Listed::Yes;
    // How the program's arguments become its argument text (lineFromArgs).
    ArgText argText = ArgText::Words;
  };

  // The section of the program's own settings.
  static constexpr const char* GlobalSect = "Global";

  explicit CommandShell(Conf& conf);
  virtual ~CommandShell();
  CommandShell(const CommandShell&) = delete;
  CommandShell& operator=(const CommandShell&) = delete;

  // The banner, set when the interactive loop starts; empty in one-command mode.
  std::string intro;
  // The program's description, the first part of the banner.
  std::string description;

  // Adds a command, replacing one with the same canonical word.
  void addCommand(Command c);
  // Adds a help topic that is not a command: "help <topic>" runs `show`.
  void addHelpTopic(const std::string& topic, std::function<void()> show);
  // The command registered under exactly this canonical word, or nullptr.
  const Command* command(const std::string& word) const;

  // With arguments: runs them as one command line (lineFromArgs) and gives the exit
  // status of its result, or kFailedCommandStatus when it failed; error lines then go to
  // the error output. Without: the banner, the title and the interactive loop; gives 0.
  int run(const std::vector<std::string>& args);
  // The interactive loop: banner, then prompt, read and run until a command gives a true result.
  void cmdloop();
  // True while the interactive loop runs: a command's result then decides whether the
  // loop ends, not the exit status.
  bool interactive() const { return interactive_; }
  virtual std::string prompt() const;
  // Runs one line: expansion, matching, dispatch; failures become error lines.
  CommandResult onecmd(const std::string& line);
  // Shows a command's failure as its error line and records it for errTrace (`file` and
  // `line` name the place that caught it): at the prompt the kind name, ": " and the text
  // among the output; for a command given on the program's command line the text alone,
  // without a kind name, on the error output.
  void reportFailure(std::exception_ptr failure, const std::string& file, int line);
  virtual CommandResult emptyline();

  // The command line for the program's arguments, in the form of the command that the
  // first one names (a whole word or a unique prefix); an alias takes words.
  std::string lineFromArgs(const std::vector<std::string>& args);
  // Alias expansion, "!" rewriting, command-word matching and help rewriting.
  std::string fixLine(const std::string& line, bool doHelp);
  // Lower-cased command word -> canonical word, built afresh at each call.
  std::map<std::string, std::string> commandWordMap() const;
  // The canonical word for a typed word or prefix; asks when several match. Throws
  // CommandError when none matches or the choice is cancelled.
  std::string matchCommandWord(const std::string& cmdWord);
  // Alias expansion of a typed line; a line of blanks only stays as it is.
  std::string expandLine(const std::string& cmd);
  // Alias expansion, or with getHelp the text "Aliased to ..." for an alias.
  std::string translateAliases(const std::string& cmd, bool getHelp);
  // The configuration the shell reads and changes.
  Conf& conf() const { return conf_; }

  // Values the escape command can read by name (name, version, prompt, confFile).
  virtual std::optional<script::Value> setting(const std::string& name) const;

  // Built-in commands.
  CommandResult do_help(const std::string& arg);
  CommandResult do_about(const std::string& arg);
  CommandResult do_quit(const std::string& arg);
  CommandResult do_clear(const std::string& arg);
  CommandResult do_errTrace(const std::string& arg);
  CommandResult do_print(const std::string& arg);

 protected:
  Conf& conf_;

 private:
  // How a line ended: it ran (whatever its result), or its failure was reported.
  enum class Outcome { Ran, Failed };
  struct LineRun {
    CommandResult result;
    Outcome outcome = Outcome::Ran;
  };
  // Where error lines go: with the rest of the output at the prompt, to the error output
  // for a command given on the program's command line.
  enum class ErrorLines { ToOutput, ToErrorOutput };

  LineRun runLine(const std::string& line);
  void registerBuiltins();
  void printHelpListing();
  void unrecognised(const std::string& line);
  void showErrorLine(const std::string& text);
  const IniSection* aliasSection() const;

  std::vector<Command> commands_;
  std::map<std::string, std::function<void()>> topics_;
  bool interactive_ = false;
  ErrorLines errorLines_ = ErrorLines::ToOutput;
};

// True when the result ends the interactive loop.
bool endsLoop(const CommandResult& r);

}  // namespace corekit
