#pragma once
// OndixCmd: the program's own interpreter, the shell with the repeater commands added: the
// rows of the command table, and of every registered kind the shortcut of each type word
// and the commands the kind adds.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/repeatershell.h"

namespace ondix {

using corekit::CommandResult;

class OndixCmd : public RepeaterShell {
 public:
  explicit OndixCmd(corekit::Conf& conf);

  // A command's help: a fixed text, or one made when the shell is made (a text that
  // speaks of every registered kind).
  struct HelpText {
    HelpText(const char* fixed) : fixed(fixed) {}
    HelpText(std::string (*made)()) : made(made) {}
    std::string text() const { return made ? made() : fixed; }
    const char* fixed = "";
    std::string (*made)() = nullptr;
  };
  // One row of the command table: the word as users see it, its help text, its
  // handler (any callable taking the shell and the argument text) and whether that text is words or
  // one text.
  struct Entry {
    const char* word;
    HelpText help;
    std::function<CommandResult(RepeaterShell&, const std::string&)> run;
    corekit::ArgText argText = corekit::ArgText::Words;
  };
  static const std::vector<Entry>& commandTable();
};

}  // namespace ondix
