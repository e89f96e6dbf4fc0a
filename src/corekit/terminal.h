#pragma once
// Where the shell reads its lines and writes its text. One terminal serves the whole
// process; tests put in a StreamTerminal fed with a script.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corekit {

// The line a Ctrl+C at the prompt or at a question yields.
inline constexpr const char* kInterruptAnswer = "KeyboardInterrupt";

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the prompt and reads one line without its end; nullopt at end of input;
  // kInterruptAnswer when the user interrupted the reading.
  virtual std::optional<std::string> readLine(const std::string& prompt) = 0;
  virtual std::ostream& out() = 0;
  virtual std::ostream& err() = 0;
  // Width in columns, or 0 when unknown (the output goes to no terminal): messages are
  // then not wrapped.
  virtual int width() = 0;
  // Console-only services; a stream terminal ignores them.
  virtual void setTitle(const std::string&) {}
  virtual void setCompletionWords(const std::vector<std::string>&) {}
};

// A terminal over given streams, for tests and for input that is not a console. It writes
// the prompt to `out`, drops a trailing carriage return from each line, and never yields
// the interrupt answer.
class StreamTerminal : public Terminal {
 public:
  StreamTerminal(std::istream& in, std::ostream& out, std::ostream& err, int width = 0);
  std::optional<std::string> readLine(const std::string& prompt) override;
  std::ostream& out() override { return out_; }
  std::ostream& err() override { return err_; }
  int width() override { return width_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  int width_;
};

// The process's terminal: the installed one, else the default one. Safe to call from any
// thread.
Terminal& terminal();
// Makes `t` the default terminal (the entry point installs the console here); nullptr
// restores the built-in one, a StreamTerminal on standard input, output and error. The
// caller keeps it alive for the rest of the run.
void setDefaultTerminal(Terminal* t);

// Installs a terminal for the lifetime of this object.
class ScopedTerminal {
 public:
  explicit ScopedTerminal(Terminal& t);
  ~ScopedTerminal();
  ScopedTerminal(const ScopedTerminal&) = delete;
  ScopedTerminal& operator=(const ScopedTerminal&) = delete;

 private:
  Terminal* previous_;
};

// Throws KeyboardInterrupt when Ctrl+C was pressed since the last check.
void checkInterrupt();
// Sleeps for the given time in short slices, throwing KeyboardInterrupt on Ctrl+C.
void pause(int milliseconds);

}  // namespace corekit
