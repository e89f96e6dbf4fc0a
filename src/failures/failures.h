#pragma once
// The few kinds of failure that the program raises, from the system layer up; the
// command loop catches them all and prints one line per failure.
#include <source_location>
#include <stdexcept>
#include <string>

namespace failures {

// Where a failure was raised. std::source_location where the standard library has it
// with this compiler; clang before 15 has not (the fuzzing build), and gets the same
// from the compiler's builtins.
#ifdef __cpp_lib_source_location
using SourceLocation = std::source_location;
#else
struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          int line = __builtin_LINE()) noexcept {
    return SourceLocation{file, line};
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return static_cast<unsigned>(line_); }
  const char* file_ = "";
  int line_ = 0;
};
#endif

enum class ErrorKind { Command, InvalidValue, Lookup, Syntax, Unsupported, InputOutput };

// Base of every failure a command may raise; remembers where it was raised.
class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& text, SourceLocation where = SourceLocation::current());
  ErrorKind kind() const { return kind_; }
  // The plain words shown before the text in an error line at the prompt ("Invalid value",
  // "Not found", ...); empty for CommandError, whose text says it all.
  std::string kindName() const;
  const SourceLocation& where() const { return where_; }

 private:
  ErrorKind kind_;
  SourceLocation where_;
};

#define FAILURE_KIND(Name, Kind)                                                             \
  class Name : public Error {                                                                \
   public:                                                                                   \
    explicit Name(const std::string& text, SourceLocation where = SourceLocation::current()) \
        : Error(ErrorKind::Kind, text, where) {}                                             \
  };

// A user error: its error line is its text alone.
FAILURE_KIND(CommandError, Command)
FAILURE_KIND(ValueError, InvalidValue)
FAILURE_KIND(LookupError, Lookup)
FAILURE_KIND(SyntaxError, Syntax)
FAILURE_KIND(UnsupportedError, Unsupported)
FAILURE_KIND(IOError, InputOutput)
#undef FAILURE_KIND

// Raised at the next wait or poll after the user pressed Ctrl+C; not an Error.
class KeyboardInterrupt : public std::exception {
 public:
  const char* what() const noexcept override { return "Keyboard interrupt"; }
};

// A request to end the program, which the command loop lets pass.
class ExitRequest : public std::exception {
 public:
  explicit ExitRequest(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "exit requested"; }

 private:
  int status_;
};

// Whether a caught exception asks the program to stop (Ctrl+C, an exit request) rather
// than telling that the step at hand failed: code that reports the failures of single
// steps and goes on lets these pass.
bool passesThrough(const std::exception& e);

}  // namespace failures
