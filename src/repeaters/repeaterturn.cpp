#include "repeaters/repeaterturn.h"

#include <chrono>

#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/terminal.h"
#include "platform/system.h"

namespace ondix {

namespace {

// A guard only: an apply of thousands of lines holds the turn for minutes.
constexpr auto kPatience = std::chrono::minutes(30);
// Waits shorter than this pass without a word.
constexpr auto kQuietWait = std::chrono::milliseconds(300);

int depth = 0;  // turns of this process now held, the outermost one with the lock

}  // namespace

std::string repeaterTurnFile() {
  const std::string& folder = corekit::conf().confFolder;
  return platform::fromPath(platform::toPath(folder.empty() ? "." : folder) /
                            platform::toPath("ondix-repeaters.lock"));
}

RepeaterTurn::RepeaterTurn() {
  if (depth > 0) {
    ++depth;
    return;
  }
  auto start = std::chrono::steady_clock::now();
  bool said = false;
  try {
    lock_.emplace(
        repeaterTurnFile(), std::chrono::duration_cast<std::chrono::milliseconds>(kPatience), [&] {
          corekit::checkInterrupt();
          if (!said && std::chrono::steady_clock::now() - start >= kQuietWait) {
            said = true;
            corekit::msgText("Another Ondix is changing the repeaters; waiting for it to finish");
          }
        });
  } catch (const corekit::IOError& e) {
    throw corekit::IOError(std::string("Unable to take turns with other Ondix processes: ") +
                           e.what());
  }
  ++depth;
}

RepeaterTurn::~RepeaterTurn() { --depth; }

}  // namespace ondix
