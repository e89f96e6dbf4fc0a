/*
 * Supplies the terminal that the process reads from and writes to, and the polling for Ctrl+C.
 * terminal() looks up two shared atomic pointers at each call: an installed terminal wins over the
 * default one, and the built-in stream terminal serves when neither is set. An interrupt is
 * noticed only where checkInterrupt() is called, as pause() does between its slices.
 */
#include "corekit/terminal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "corekit/errors.h"
#include "platform/console.h"

namespace corekit {

StreamTerminal::StreamTerminal(std::istream& in, std::ostream& out, std::ostream& err, int width)
    : in_(in), out_(out), err_(err), width_(width) {}

std::optional<std::string> StreamTerminal::readLine(const std::string& prompt) {
  if (!prompt.empty()) out_ << prompt;
  // Flushed even without a prompt, so that earlier output is visible before the read blocks.
  out_.flush();
  std::string line;
  // Fails only when nothing was read, so a last line without a line end is still returned.
  if (!std::getline(in_, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

// Never destroyed, so that threads still printing while the process ends find it intact.
Terminal* builtinTerminal() {
  static Terminal* t = new StreamTerminal(std::cin, std::cout, std::cerr);
  return t;
}

std::atomic<Terminal*> installedTerminal{nullptr};
std::atomic<Terminal*> defaultTerminal{nullptr};

}  // namespace

Terminal& terminal() {
  if (Terminal* t = installedTerminal.load()) return *t;
  if (Terminal* t = defaultTerminal.load()) return *t;
  return *builtinTerminal();
}

void setDefaultTerminal(Terminal* t) { defaultTerminal.store(t); }

// Remembers the terminal it replaces, so nested objects must end in reverse order of creation, or
// an older pointer would be put back.
ScopedTerminal::ScopedTerminal(Terminal& t) : previous_(installedTerminal.exchange(&t)) {}

ScopedTerminal::~ScopedTerminal() { installedTerminal.store(previous_); }

void checkInterrupt() {
  if (!platform::interruptPending()) return;
  // Cleared before throwing, so that one key press is not reported again at the next check.
  platform::clearInterrupt();
  throw KeyboardInterrupt();
}

void pause(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kSlice = std::chrono::milliseconds(50);
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  // Checked once before the loop, so a pause of zero still notices a pending interrupt.
  checkInterrupt();
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    // The last slice is cut to the time left: 120 ms sleeps about 50, 50 and 20.
    std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, end - now));
    checkInterrupt();
  }
}

}  // namespace corekit
