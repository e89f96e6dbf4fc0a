#pragma once
// Values of the escape command's expression language: none, truth values, whole
// numbers, decimals and texts.
#include <cstdint>
#include <string>
#include <variant>

namespace corekit::script {

// The language's "no value"; its text form is "None".
struct None {
  bool operator==(const None&) const = default;
};

using Value = std::variant<None, bool, std::int64_t, double, std::string>;

// The text form the escape command prints: None, True, False, 6, 2.5, 2.0, or the text itself.
std::string toText(const Value& v);
// Truth of a value: None, False, 0, 0.0 and the empty text are false.
bool truthy(const Value& v);
// The kind name used in failure texts: "None", "truth value", "number", "text".
std::string typeName(const Value& v);

}  // namespace corekit::script
