#pragma once
// The escape command's interpreter: evaluates expressions, keeps assigned variables
// for the run, and reaches the outside world only through the functions and
// settings its owner gives it (no files, no processes).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corekit/script/parser.h"
#include "corekit/script/value.h"

namespace corekit::script {

class Interpreter {
 public:
  using Function = std::function<Value(const std::vector<Value>& args)>;
  // Gives the value of a read-only setting by name, or nullopt when there is none.
  using Settings = std::function<std::optional<Value>(const std::string& name)>;

  Interpreter();

  // Makes `name(...)` callable; replaces a function of the same name.
  void defineFunction(const std::string& name, Function f);
  // Settings are read as bare names (after variables) and through setting("name").
  void setSettings(Settings s) { settings_ = std::move(s); }

  // Runs one line: an expression gives its value; an assignment or an empty line gives None.
  // Throws SyntaxError, ValueError or LookupError.
  Value run(std::string_view line);

  std::optional<Value> variable(const std::string& name) const;

 private:
  Value eval(const Node& n);
  Value binaryChain(const Node& n);
  Value lookup(const Node& n);
  Value call(const Node& n);
  std::optional<Value> setting(const std::string& name) const;

  std::map<std::string, Value> variables_;
  std::map<std::string, Function> functions_;
  Settings settings_;
};

// Checks a function's arguments: minCount to maxCount of them, all texts; gives the texts.
// Throws ValueError otherwise.
std::vector<std::string> textArgs(const std::string& function, const std::vector<Value>& args,
                                  size_t minCount, size_t maxCount);

}  // namespace corekit::script
