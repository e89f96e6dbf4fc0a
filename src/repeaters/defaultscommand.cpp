/*
 * Carries out the defaults command: do_defaults splits the line into words, settles the type and
 * then shows, clears or changes its defaults. A change starts from the set a launch would take
 * now, applies the typed words and stores the outcome in the user tree, all inside the
 * changeUserFile callback. A word that is refused throws before the store call, so nothing of that
 * command is stored. The resulting set is shown after the callback has done its work.
 */
#include "repeaters/defaultscommand.h"

#include <vector>

#include "corekit/argsplit.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "repeaters/defaultoptions.h"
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
  if (type == "SoX") return defaultSoXOptions(config).stringForm();
  return defaultVACOptions(config, type).text();
}

// The earlier SoX defaults with the typed words merged into them (a typed option replaces
// an earlier one of the same name); the merged set is stored, so that the next launch
// takes exactly what is shown.
void setSoX(const std::vector<std::string>& words) {
  // Filled inside the callback and shown after it, so a command that throws reports no new
  // defaults.
  std::string shown;
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    SoXOptions opts = defaultSoXOptions(corekit::conf().merged());
    opts.add(words);
    opts.checkOptionValues();  // stored, it would fail every launch
    storeSoXDefaults(user, opts);
    shown = opts.stringForm();
  });
  showDefaults("SoX", shown);
}

// Each word adds an option ("/Name:value") or removes one ("-/Name").
void setVAC(const std::string& type, const std::vector<std::string>& words) {
  std::string shown;
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    VACOptions opts = defaultVACOptions(corekit::conf().merged(), type);
    // Storing writes the options the set holds and would leave the key of a removed one in the
    // file, so the removed names are passed along.
    std::vector<std::string> removed;
    // Words apply in the order typed: "/Buffers:6 -/Buffers" ends without the option, "-/Buffers
    // /Buffers:6" ends with 6.
    for (const std::string& word : words) {
      if (word.starts_with("-")) {
        removed.push_back(removedOption(word));
        opts.remove(removed.back());
      } else {
        opts.add(std::vector<std::string>{word});
      }
    }
    opts.clean();
    storeVACDefaults(user, type, opts, removed);
    shown = opts.text();
  });
  showDefaults(type, shown);
}

}  // namespace

// Lets VACOptions parse the word and takes the name it found, so removal knows the same spellings
// as adding. A value in the word plays no part in the result.
std::string removedOption(const std::string& word) {
  VACOptions named(std::vector<std::string>{word.substr(word.starts_with("-") ? 1 : 0)});
  return std::string(*VACOptions::canonicalName(named.mapping().begin()->first));
}

corekit::CommandResult do_defaults(OndixCmd&, const std::string& args) {
  std::vector<std::string> words = corekit::splitArgs(args);
  if (words.empty()) {
    for (std::string_view type : kTypeOrder)
      showDefaults(std::string(type), currentText(std::string(type)));
    return {};
  }
  // A lone dash must be caught before the first word is read as a type.
  if (words.size() == 1 && words[0] == "-") {
    for (std::string_view type : kTypeOrder) clearType(std::string(type));
    return {};
  }
  std::string type = typeWord(words[0]);
  if (type.empty()) {
    std::string types;
    for (std::string_view t : kTypeOrder) types += (types.empty() ? "" : ", ") + std::string(t);
    throw corekit::SyntaxError("Must specify a repeater type (" + types + ")");
  }
  // From here on `words` holds just what follows the type, and its emptiness or lone dash decides
  // the action.
  words.erase(words.begin());
  if (words.size() == 1 && words[0] == "-") {
    clearType(type);
  } else if (words.empty()) {
    showDefaults(type, currentText(type));
  } else if (type == "SoX") {
    // Leading dashes belong to SoX's own options here, so "-S" sets something; there is no removal
    // word as for KS and MME.
    setSoX(words);
  } else {
    setVAC(type, words);
  }
  return {};
}

// A const at namespace scope would be local to this source file; the extern declaration in the
// header gives it external linkage.
const char* const kDefaultsHelp =
    "Set or check default values for KS and MME repeaters and SoX processes.\n"
    "defaults [KS|MME [[-]/option:value [[-]/option:value...]]]\n"
    "defaults SoX [options...]\n"
    "defaults [KS|MME|SoX] -\n"
    "With no arguments, reports current defaults for all repeater types.\n"
    "With a repeater type but no further arguments, reports current defaults for the given "
    "repeater type.\n"
    "Each option after KS or MME is added/updated, or removed if preceded by a dash.\n"
    "SoX options must include leading dashes as appropriate for SoX; they go before the "
    "effects already saved, and one replaces an earlier one of the same setting (-S replaces "
    "-q).\n"
    "For all supported repeater types, the final set of options for the repeater type is then "
    "shown.\n"
    "defaults KS|MME|SoX - clears all defaults for that type.\n"
    "defaults - clears all defaults for all types.\n"
    "Examples:\n"
    "defaults MME /BufferMs:50 /Buffers:6\n"
    "defaults MME -/Buffers\n"
    "defaults KS -\n"
    "defaults SoX --input-buffer 32 --buffer 1024";

}  // namespace ondix
