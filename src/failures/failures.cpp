#include "failures/failures.h"

namespace failures {

Error::Error(ErrorKind kind, const std::string& text, SourceLocation where)
    : std::runtime_error(text), kind_(kind), where_(where) {}

std::string Error::kindName() const {
  switch (kind_) {
    case ErrorKind::Command: return "";
    case ErrorKind::InvalidValue: return "ValueError";
    case ErrorKind::Lookup: return "LookupError";
    case ErrorKind::Syntax: return "SyntaxError";
    case ErrorKind::Unsupported: return "UnsupportedError";
    case ErrorKind::InputOutput: return "IOError";
  }
  return "Error";
}

bool passesThrough(const std::exception& e) {
  return dynamic_cast<const KeyboardInterrupt*>(&e) || dynamic_cast<const ExitRequest*>(&e);
}

}  // namespace failures
