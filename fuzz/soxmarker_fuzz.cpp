// The SoX comment marker: for any options, endpoints and name that a launch accepts, the
// started process's command line reads back the name, the endpoints and the options as
// typed; marker readers on any command line fail only with the system's failures.
#include <fuzzer/FuzzedDataProvider.h>

#include "corekit/argsplit.h"
#include "corekit/errors.h"
#include "fuzzcheck.h"
#include "platform/wincmdline.h"
#include "sox/soxoptions.h"

using fuzzcheck::show;
using ondix::OptionsMode;
using ondix::SoXOptions;

namespace {

void checkReadsBack(const SoXOptions& read, const std::string& what, const std::string& name,
                    const std::string& in, const std::string& out, const std::string& cmd) {
  ondix::SoXMarker m = read.marker();
  FUZZ_CHECK(m.appname == "Ondix", what);
  FUZZ_CHECK(m.name == name, what + " name " + show(m.name));
  FUZZ_CHECK(m.cmd == cmd, what + " cmd " + show(m.cmd));
  FUZZ_CHECK(read.source() == in, what + " waveIn " + show(read.source()));
  FUZZ_CHECK(read.destination() == out, what + " waveOut " + show(read.destination()));
  FUZZ_CHECK(read.effects() == cmd, what + " effects " + show(read.effects()));
}

// Every reader of a command line from the process table: a value or one of the failures.
void readAnything(const std::vector<std::string>& commandLine) {
  SoXOptions read(commandLine, OptionsMode::CommandLine);
  try {
    read.marker();
    read.source();
    read.destination();
    read.sourceKind();
    read.destinationKind();
    read.effects();
  } catch (const corekit::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::string in = fdp.ConsumeRandomLengthString(40);
  const std::string out = fdp.ConsumeRandomLengthString(40);
  const std::string name = fdp.ConsumeRandomLengthString(20);
  const std::string options = fdp.ConsumeRemainingBytesAsString();

  std::optional<SoXOptions> launched;
  std::string cmd;
  try {
    SoXOptions o(options);
    cmd = o.stringForm();
    o.prepareCommandLine("/opt/sox", in, out, name);
    launched = std::move(o);
  } catch (const corekit::ValueError&) {
  }
  if (launched) {
    const std::string what = "options " + show(options) + " in " + show(in) + " out " + show(out) +
                             " name " + show(name);
    // As the process table gives the arguments on Linux, and as a Windows command line.
    checkReadsBack(SoXOptions(launched->arguments(), OptionsMode::CommandLine), what, name, in, out,
                   cmd);
    const std::string line = launched->commandLine();
    checkReadsBack(SoXOptions(platform::splitWindowsCommandLine(line), OptionsMode::CommandLine),
                   what + " line " + show(line), name, in, out, cmd);
  }

  // The options text taken as a process's command line, split both ways.
  readAnything(platform::splitWindowsCommandLine(options));
  try {
    readAnything(corekit::splitArgs(options));
  } catch (const corekit::ValueError&) {
  }
  return 0;
}
