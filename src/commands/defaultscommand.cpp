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

void clearType(const std::string& type) {
  corekit::conf().changeUserFile([&](corekit::IniSection& user) { clearDefaults(user, type); });
  corekit::msg(type + " defaults cleared");
}

// The defaults of the type as a launch takes them, in their text form.
std::string currentText(const std::string& type) {
  const corekit::IniSection& config = corekit::conf().merged();
  return repeaterRegistry().kindOfType(type)->defaultsText(config, type);
}

// The type's defaults changed by the typed words, stored, and shown as now in force.
void change(const std::string& type, const std::vector<std::string>& words) {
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
  if (words.size() == 1 && words[0] == "-") {
    for (const std::string& type : typeOrder()) clearType(type);
    return {};
  }
  std::string type = typeWord(words[0]);
  if (type.empty()) {
    std::string types;
    for (const std::string& t : typeOrder()) types += (types.empty() ? "" : ", ") + t;
    throw corekit::SyntaxError("Must specify a repeater type (" + types + ")");
  }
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

const char* const kDefaultsHelp =
    "Set or check default values for each repeater type (KS and MME repeaters, SoX "
    "processes, Loop repeaters).\n"
    "defaults [KS|MME [[-]/option:value [[-]/option:value...]]]\n"
    "defaults SoX [options...]\n"
    "defaults Loop [--latency MS]\n"
    "defaults <type> -\n"
    "With no arguments, reports current defaults for all repeater types.\n"
    "With a repeater type but no further arguments, reports current defaults for the given "
    "repeater type.\n"
    "Each option after KS or MME is added/updated, or removed if preceded by a dash.\n"
    "SoX options must include leading dashes as appropriate for SoX; they go before the "
    "effects already saved, and one replaces an earlier one of the same setting (-S replaces "
    "-q).\n"
    "For all supported repeater types, the final set of options for the repeater type is then "
    "shown.\n"
    "defaults <type> - clears all defaults for that type.\n"
    "defaults - clears all defaults for all types.\n"
    "Examples:\n"
    "defaults MME /BufferMs:50 /Buffers:6\n"
    "defaults MME -/Buffers\n"
    "defaults KS -\n"
    "defaults SoX --input-buffer 32 --buffer 1024\n"
    "defaults Loop --latency 40";

}  // namespace ondix
