#include "corekit/heldoutput.h"

#include <mutex>
#include <ostream>
#include <streambuf>

#include "corekit/terminal.h"

namespace corekit {

namespace {

// A stream buffer that appends to one text, safe for writers on several threads.
class HoldingBuffer : public std::streambuf {
 public:
  std::string take() {
    std::lock_guard<std::mutex> hold(lock_);
    std::string text;
    text.swap(text_);
    return text;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    std::lock_guard<std::mutex> hold(lock_);
    text_ += traits_type::to_char_type(c);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> hold(lock_);
    text_.append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  std::mutex lock_;
  std::string text_;
};

// The terminal in use while output is held: it keeps what is written, answers no
// question (end of input) and reports the width of the terminal it stands in for.
class HoldingTerminal : public Terminal {
 public:
  HoldingTerminal() : stream_(&buffer_) {}
  std::optional<std::string> readLine(const std::string&) override { return std::nullopt; }
  std::ostream& out() override { return stream_; }
  std::ostream& err() override { return stream_; }
  int width() override { return width_; }

  std::string take() { return buffer_.take(); }
  int width_ = 0;

 private:
  HoldingBuffer buffer_;
  std::ostream stream_;
};

// Never destroyed: a thread that took the terminal just before a hold ended may still
// be writing to it.
HoldingTerminal& holdingTerminal() {
  static HoldingTerminal* t = new HoldingTerminal();
  return *t;
}

}  // namespace

HeldOutput::HeldOutput() {
  HoldingTerminal& holding = holdingTerminal();
  holding.width_ = terminal().width();
  holding.take();
  scope_ = std::make_unique<ScopedTerminal>(holding);
}

HeldOutput::~HeldOutput() {
  try {
    release();
  } catch (...) {  // the held text is lost rather than the program
  }
}

void HeldOutput::release() {
  if (!scope_) return;
  scope_.reset();
  std::string text = holdingTerminal().take();
  if (text.empty()) return;
  std::ostream& out = terminal().out();
  out << text;
  out.flush();
}

}  // namespace corekit
