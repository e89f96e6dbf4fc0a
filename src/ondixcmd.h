#pragma once
// OndixCmd: the program's own interpreter, the shell with the repeater commands added: the
// rows of the command table, and the shortcut of every registered kind's type words.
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

  // One row of the command table: the word as users see it, its help text, its
  // handler (any callable taking the shell and the argument text) and whether that text is words or
  // one text.
  struct Entry {
    const char* word;
    const char* help;
    std::function<CommandResult(RepeaterShell&, const std::string&)> run;
    corekit::ArgText argText = corekit::ArgText::Words;
  };
  static const std::vector<Entry>& commandTable();
};

}  // namespace ondix
