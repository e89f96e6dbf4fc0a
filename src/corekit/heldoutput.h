#pragma once
// Output held back while another program holds the terminal (an editor running in it):
// everything written to the terminal meanwhile, messages and error lines alike, is kept
// in order and written out when the hold ends.
#include <memory>
#include <string>

namespace corekit {

class ScopedTerminal;

class HeldOutput {
 public:
  // Starts holding: the terminal in use is replaced until release().
  HeldOutput();
  // Releases the hold if release() has not.
  ~HeldOutput();
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // Puts the terminal back and writes what was held to it. Further calls do nothing.
  void release();

 private:
  std::unique_ptr<ScopedTerminal> scope_;
};

}  // namespace corekit
