#pragma once
// What the launch command needs of the SoX repeater kind.
#include <cstddef>
#include <string>
#include <vector>

#include "repeaters/repeater.h"
#include "repeaters/selectdevs.h"

namespace ondix {

class SoXOptions;

// How SoX reads an endpoint: a file, a pipe, "-d", "-n" are kept as typed; where device
// names may look like file names, a file-shaped name is a device when one is listed.
EndpointShape soxEndpointShape(const std::string& spec);

// A repeater kind that starts SoX processes.
class SoXKind : public RepeaterKind {
 public:
  // SoX's options ("-S", "--buffer 1024", "-V3", "--norm=-3", "-t wav"), read as
  // soxOptionAt reads them, stand before the endpoints or right after them, before the
  // first effect.
  std::size_t optionLength(const std::vector<std::string>& words, std::size_t at,
                           std::size_t endpointsRead, std::size_t othersRead) const override;

  // A line: source and destination required, its options before its effects, endpoints
  // chosen by soxEndpointShape; a name saves Input, Output and Options (the effects).
  void launchLine(const LaunchLine& line, IncludeDefaults defaults) const override;
  // A saved SoX repeater holds its devices as chosen and its options with the defaults of
  // its first launch, so neither a choice nor the defaults come in again.
  void launchSaved(const std::string& name, const std::string& type,
                   const corekit::IniSection& entry,
                   const std::vector<std::string>& temporaryOptions) const override;
  std::string defaultsText(const corekit::IniSection& config,
                           const std::string& type) const override;
  // The earlier defaults with the typed words merged in (a typed option replaces an earlier
  // one of the same name); the merged set is stored, so the next launch takes what is shown.
  std::string changeDefaults(corekit::IniSection& user, const corekit::IniSection& config,
                             const std::string& type,
                             const std::vector<std::string>& words) const override;
  std::string shortcutHelp(const std::string& type) const override;
  std::string launchHelp() const override;
  DefaultsHelp defaultsHelp() const override;
  std::string stopHelp() const override;
  // sfx, which shows what a chain of effect shortcuts expands to.
  std::vector<KindCommand> commands() const override;
  // Pipes, "-d", "-n" and paths are no devices; a name shaped like a file is one only once
  // listed.
  EndpointWait endpointWait(const std::string& type, const std::string& spec) const override;

  // Starts a SoX process from `source` to `destination` (device names, or file names and the
  // other non-device endpoints) with `opts`, which is prepared in place, so that its
  // effects afterwards give the marker's command. Fails when the process cannot be
  // started or its launch is not confirmed (sox/soxconfirm.h). A kind may hand that last
  // check to the open LaunchBatch (repeaters/launchbatch.h) and give nullptr, so that the
  // waits of many launches overlap.
  virtual RepeaterPtr launch(const std::string& source, const std::string& destination,
                             SoXOptions& opts, const std::string& name) const = 0;
};

}  // namespace ondix
