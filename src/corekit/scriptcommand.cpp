// The escape command: "script <text>" or "!<text>" runs a line of the expression
// language, which can read the configuration and the interpreter's settings.
#include "corekit/scriptcommand.h"

#include <memory>

#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/script/interpreter.h"

namespace corekit {

namespace {

const char* const kScriptHelp =
    "Evaluate an expression, or assign a variable that lasts for the run, and print the "
    "value (None for an assignment).  \"!\" at the start of a line is short for \"script \".  "
    "Examples:\n"
    "   script 2 + 4 * 10  (prints 42)\n"
    "   !2+4  (prints 6)\n"
    "   !editor = conf(\"Global\", \"editor\")  (an assignment: prints None)\n"
    "   !editor == \"notepad\" or len(editor) > 20\n"
    "Values: whole numbers, decimals, 'texts' or \"texts\", True, False, None.  "
    "Operators: + - * / %, == != < <= > >=, and, or, not, and parentheses.\n"
    "Functions: conf(section, key) reads the merged configuration and user(section, key) the "
    "user file (section, sub-section, key for a nested value); setting(name), or the bare "
    "names name, version and prompt, read the interpreter's settings; str(value) and "
    "len(text).";

// The value at section / [sub-section /] key of a configuration tree.
script::Value configValue(const IniSection& root, const std::string& function,
                          const std::vector<script::Value>& args) {
  // The last text is the key and those before it are nested sections: conf("a", "b", "c") enters
  // a, then b inside it, and reads c.
  auto path = script::textArgs(function, args, 2, 3);
  const IniSection* sect = &root;
  std::string where;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    where += (i ? "/" : "") + path[i];
    // The path is extended before the lookup, so the failure names the section that was not found
    // with its parents, such as "a/b".
    sect = sect->section(path[i]);
    if (!sect) throw LookupError("no section \"" + where + "\"");
  }
  auto value = sect->value(path.back());
  if (value) return *value;
  // Reached only when no value has that name, so that asking for a sub-section gets a more helpful
  // failure than a missing key.
  if (sect->hasSection(path.back()))
    throw ValueError("\"" + path.back() + "\" in \"" + where + "\" is a section, not a value");
  throw LookupError("no key \"" + path.back() + "\" in section \"" + where + "\"");
}

}  // namespace

// The functions defined here keep a reference to the shell, so the shell must stay alive, at the
// same address, for as long as the command can run.
void allowScript(CommandShell& shell) {
  // Shared, because the command's handler holds it after this function returns; copies of the
  // handler then use the same interpreter and so the same variables.
  auto interpreter = std::make_shared<script::Interpreter>();
  interpreter->setSettings([&shell](const std::string& name) { return shell.setting(name); });
  // The configuration is fetched anew at each call rather than captured once, so the function does
  // not hold on to a tree from the time of registration.
  interpreter->defineFunction("conf", [&shell](const std::vector<script::Value>& args) {
    return configValue(shell.conf().merged(), "conf", args);
  });
  interpreter->defineFunction("user", [&shell](const std::vector<script::Value>& args) {
    return configValue(shell.conf().userCfg, "user", args);
  });
  shell.addCommand({"script", kScriptHelp,
                    [interpreter](const std::string& text) -> CommandResult {
                      // Failures of the evaluation are not caught here; they pass to whoever runs
                      // the command, and nothing is printed.
                      msgText(script::toText(interpreter->run(text)));
                      return {};
                    },
                    Listed::No, ArgText::Text});
}

}  // namespace corekit
