#pragma once
// What the programs behind repeaters say while this program runs (a SoX process's
// warnings, say): printed as messages, or sent to a sink set for a while. Relay threads
// call in at any time; once the program has begun to exit nothing more is printed.
#include <functional>
#include <string>

namespace ondix {

// Readies the passing on; call from the main thread before a relay thread starts, so that
// the exit order holds.
void prepareRepeaterSays();

// Passes on one line said by the program behind a repeater of type `who` ("SoX"): to the
// sink when one is set, else printed as a message (without `who`).
void repeaterSays(const std::string& who, const std::string& line);

// While it lives, lines go to `sink` (with who said them) instead of being printed; the
// sink set before comes back when it ends. `sink` is called one line at a time.
class RepeaterSaysSink {
 public:
  using Sink = std::function<void(const std::string& who, const std::string& line)>;
  explicit RepeaterSaysSink(Sink sink);
  ~RepeaterSaysSink();
  RepeaterSaysSink(const RepeaterSaysSink&) = delete;
  RepeaterSaysSink& operator=(const RepeaterSaysSink&) = delete;

 private:
  Sink previous_;
};

}  // namespace ondix
