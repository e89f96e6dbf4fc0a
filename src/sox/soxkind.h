#pragma once
// What the launch command needs of the SoX repeater kind.
#include <cstddef>
#include <string>
#include <vector>

#include "repeaters/repeater.h"

namespace ondix {

class SoXOptions;

// A repeater kind that starts SoX processes.
class SoXKind : public RepeaterKind {
 public:
  // SoX's options ("-S", "--buffer 1024", "-V3", "--norm=-3") stand before the endpoints or
  // right after them, before the first effect; "-d", "-n" and numbers are no options.
  std::size_t optionLength(const std::vector<std::string>& words, std::size_t at,
                           std::size_t endpointsRead, std::size_t othersRead) const override;

  // Starts a SoX process from `waveIn` to `waveOut` (device names, or file names and the
  // other non-device endpoints) with `opts`, which is prepared in place, so that its
  // effects afterwards give the marker's command. Fails when the process cannot be
  // started or is gone shortly after its start. A kind may hand that last check to the
  // open LaunchBatch (repeaters/launchbatch.h) and give nullptr, so that many launches
  // are confirmed after one wait.
  virtual RepeaterPtr launch(const std::string& waveIn, const std::string& waveOut,
                             SoXOptions& opts, const std::string& name) const = 0;
};

}  // namespace ondix
