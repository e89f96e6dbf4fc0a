#pragma once
// Changes of the loaded repeaters (listing them, closing, launching, checking the
// launches) take turns between the Ondix processes of a user: a lock file in the user's
// settings folder, held while a RepeaterTurn lives.
#include <optional>
#include <string>

#include "platform/filelock.h"

namespace ondix {

class RepeaterTurn {
 public:
  // Waits for the turn and holds it until destroyed; a turn taken while this process
  // holds one already is that one. While another Ondix holds it, says once that it waits;
  // Ctrl+C gives up (KeyboardInterrupt). Throws IOError "Unable to take turns with other
  // Ondix processes: <reason>" when the lock cannot be had.
  RepeaterTurn();
  ~RepeaterTurn();
  RepeaterTurn(const RepeaterTurn&) = delete;
  RepeaterTurn& operator=(const RepeaterTurn&) = delete;

 private:
  std::optional<platform::FileLock> lock_;
};

// The lock file: "ondix-repeaters.lock" in the folder of the user file.
std::string repeaterTurnFile();

}  // namespace ondix
