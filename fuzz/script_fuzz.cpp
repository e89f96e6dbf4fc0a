// The escape command's expression language: any lines run to a value or fail with one of
// the system's failures; nesting and work are bounded, so nothing hangs or overflows.
#include <string>
#include <string_view>

#include "corekit/errors.h"
#include "corekit/script/interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  corekit::script::Interpreter interpreter;
  interpreter.setSettings([](const std::string& name) -> std::optional<corekit::script::Value> {
    if (name == "width") return std::int64_t(80);
    return std::nullopt;
  });
  // A few lines share the variables, as at the prompt; each line may double a text at
  // most, so a few lines keep the work small.
  for (int line = 0; line < 6 && !text.empty(); ++line) {
    size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    try {
      interpreter.run(one);
    } catch (const corekit::Error&) {
    }
  }
  return 0;
}
