// Starting and ending SoX processes.
#include <algorithm>
#include <chrono>
#include <utility>

#include "corekit/argsplit.h"
#include "corekit/cmdline.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "platform/audiodev.h"
#include "platform/system.h"
#include "repeaters/devicenames.h"
#include "repeaters/launchbatch.h"
#include "sox/soxconfirm.h"
#include "sox/soxdevice.h"
#include "sox/soxinstall.h"
#include "sox/soxpath.h"
#include "sox/soxpriority.h"
#include "sox/soxrelay.h"
#include "sox/soxrepeater.h"
#include "sox/soxstream.h"

namespace ondix {

namespace {

constexpr int kTerminateGraceMilliseconds = 2000;

// The endpoint after fixing its name against the devices of its direction. Where device
// names may look like file names, one that equals a device's name is a device. Pipes,
// "-n" and URLs need no device list; SoX's default device "-d" needs the sound server as
// any device does, so its failure passes on; a name shaped like a file stays a file when
// the devices cannot be listed (files need no sound server), unless its shape names a
// device (a monitor source).
Endpoint fixedEndpoint(const std::string& spec,
                       std::vector<std::string> (SoXRepeaterKind::*list)() const,
                       const SoXRepeaterKind& kind) {
  Endpoint e = SoXOptions::endpoint(spec);
  if (spec == "-d") {
    (kind.*list)();
    return e;
  }
  if (e.kind == EndpointKind::NonDevice && !SoXOptions::isFileShapedEndpoint(spec)) return e;
  std::vector<std::string> devices;
  try {
    devices = (kind.*list)();
  } catch (const corekit::Error&) {
    if (e.kind == EndpointKind::NonDevice && !namesDeviceByShape(spec)) return e;
    throw;
  }
  e = SoXOptions::endpoint(fixDevName(spec, devices));
  if (platform::deviceNameShape() == platform::DeviceNameShape::MayLookLikeFile &&
      std::find(devices.begin(), devices.end(), e.spec) != devices.end())
    e.kind = EndpointKind::Device;
  return e;
}

// The line of SoX's output that tells why it ended: its failure line without the program
// and "FAIL" in front ("/usr/bin/sox FAIL vol: usage: ..."), else its first line; "" when
// it said nothing. SoX reads a word after
// the output that names no effect as one more file, which it then blames on the marker
// (the comment of the output file): that word is named instead.
std::string soxReason(const SoXOptions& prepared, const std::vector<std::string>& output) {
  constexpr std::string_view kFail = " FAIL ";
  for (const std::string& line : output) {
    std::string text = corekit::strip(line);
    std::size_t fail = text.find(kFail);
    if (fail == std::string::npos || text.find(' ') != fail) continue;
    text.erase(0, fail + kFail.size());
    std::size_t after = prepared.marker().idxOut + 1;
    if (text.find("Comments can be given only for an output file") != std::string::npos &&
        after < prepared.size()) {
      const std::string& word = prepared[after];
      if (word.size() > 1 && word.front() == ':')
        return "\"" + word + "\" is a second name, and a repeater has one";
      return "\"" + word + "\" is no SoX effect, so SoX took it for a file name";
    }
    return text;
  }
  for (const std::string& line : output)
    if (std::string text = corekit::strip(line); !text.empty()) return text;
  return "";
}

// The failure of a SoX launch: the launch as a line, and why (SoX's words, then what
// Ondix adds).
corekit::ValueError runFailure(const SoXOptions& prepared, const Endpoint& in, const Endpoint& out,
                               const std::string& name, const std::vector<std::string>& output,
                               const std::string& added) {
  std::string line =
      "SoX " + corekit::quoteWord(in.spec) + " " + corekit::quoteWord(out.spec) + prepared.cmd();
  if (!name.empty()) line += " :" + name;
  std::string why = soxReason(prepared, output);
  if (!added.empty()) why += (why.empty() ? "" : "; ") + added;
  return corekit::ValueError("SoX process run failure: " + line +
                             (why.empty() ? "" : " (" + why + ")"));
}

std::unique_ptr<platform::ChildProcess> start(const std::string& folder, SoXOptions& opts,
                                              const Endpoint& in, const Endpoint& out,
                                              const std::string& name) {
  opts.prepareCommandLine(folder, in, out, name);
  platform::SpawnRequest request;
  request.program = opts.program();
  request.commandLine = opts.commandLine();
  request.args = opts.arguments();
  request.environment =
      soxStreamEnvironment(soxStreamIdentity(name, in.spec, out.spec),
                           soxLatencyAim(corekit::conf().get(kSoXLatencySection, kSoXLatencyKey)));
  request.environment.emplace_back(
      "PATH", platform::prependPath(folder, platform::getEnv("PATH").value_or("")));
  request.window = platform::ShowWindow::Hidden;
  request.scheduling = soxScheduling(corekit::conf().get(kSoXPrioritySection, kSoXPriorityKey));
  return platform::spawnWithOutputPipe(request);
}

}  // namespace

RepeaterPtr SoXRepeaterKind::launch(const std::string& source, const std::string& destination,
                                    SoXOptions& opts, const std::string& name) const {
  std::string folder = soxFolder();
  Endpoint in = fixedEndpoint(source, &SoXRepeaterKind::sourceDevices, *this);
  Endpoint out = fixedEndpoint(destination, &SoXRepeaterKind::destinationDevices, *this);
  auto child = start(folder, opts, in, out, name);
  StartedSoX started;
  started.pid = child->pid();
  started.started = std::chrono::steady_clock::now();
  started.output = relayOutput(std::move(child));
  started.failure = [prepared = opts, in, out, name](const std::vector<std::string>& output,
                                                     const std::string& added) {
    return runFailure(prepared, in, out, name, output, added);
  };
  if (LaunchBatch* batch = LaunchBatch::open()) {
    // Each check waits for its own event; the processes started meanwhile run on.
    batch->defer(started.started, [this, started] { confirmLaunch(*this, started); });
    return nullptr;
  }
  return confirmLaunch(*this, started);
}

void SoXRepeaterKind::checkStoppable(const std::string& repeaterText) const {
  throw corekit::UnsupportedError("Cannot stop or start " + repeaterText +
                                  ": a SoX repeater runs until it is closed");
}

void SoXRepeater::setRunning(bool) {
  kind_.checkStoppable(name().empty() ? userCommand() : name());
}

void SoXRepeater::close() {
  requestClose();
  finishClose();
}

void SoXRepeater::requestClose() {
  if (closed_ || closeDeadline_) return;
  if (platform::requestProcessEnd(process_.pid))
    closeDeadline_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTerminateGraceMilliseconds);
  else
    closed_ = true;  // already gone
}

void SoXRepeater::finishClose() {
  if (!closeDeadline_) return;
  platform::Deadline deadline = *std::exchange(closeDeadline_, std::nullopt);
  platform::awaitProcessEnd(process_.pid, deadline);
  closed_ = true;
}

}  // namespace ondix
