#pragma once
// OndixCmd: the program's own interpreter, the shell with the repeater commands added.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corekit/mycmd.h"

namespace ondix {

using corekit::CommandResult;

class OndixCmd : public corekit::MyCmd {
 public:
  explicit OndixCmd(corekit::Conf& conf);

  // While true, a launch of a new repeater first takes the per-kind default options.
  bool includeDefaultsOnLaunch = true;

  std::optional<corekit::script::Value> setting(const std::string& name) const override;

  // One row of the command table: the word as users see it, its help text, its
  // handler (a member function such as &OndixCmd::do_ls, or any callable taking the
  // interpreter and the argument text) and whether that text is words or one text.
  struct Entry {
    const char* word;
    const char* help;
    std::function<CommandResult(OndixCmd&, const std::string&)> run;
    corekit::ArgText argText = corekit::ArgText::Words;
  };
  static const std::vector<Entry>& commandTable();
};

}  // namespace ondix
