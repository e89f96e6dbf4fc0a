/*
 * Builds the program's failures, puts words to their kinds, and tells requests to stop the program
 * from failures of a single step.
 */
#include "failures/failures.h"

namespace failures {

Error::Error(ErrorKind kind, const std::string& text, SourceLocation where)
    : std::runtime_error(text), kind_(kind), where_(where) {}

std::string Error::kindName() const {
  switch (kind_) {
    case ErrorKind::Command: return "";
    case ErrorKind::InvalidValue: return "Invalid value";
    case ErrorKind::Lookup: return "Not found";
    case ErrorKind::Syntax: return "Syntax error";
    case ErrorKind::Unsupported: return "Not supported";
    case ErrorKind::InputOutput: return "I/O error";
  }
  // Reached only by a value outside the listed kinds, such as one cast from an integer.
  return "Error";
}

bool passesThrough(const std::exception& e) {
  return dynamic_cast<const KeyboardInterrupt*>(&e) || dynamic_cast<const ExitRequest*>(&e);
}

}  // namespace failures
