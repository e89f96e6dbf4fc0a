// Starting and ending SoX processes.
#include <algorithm>
#include <chrono>

#include "corekit/errors.h"
#include "corekit/terminal.h"
#include "platform/soxinstall.h"
#include "platform/system.h"
#include "repeaters/launchbatch.h"
#include "sox/soxpath.h"
#include "sox/soxprocess.h"
#include "sox/soxrelay.h"
#include "sox/soxrepeater.h"

namespace ondix {

namespace {

constexpr int kSettleMilliseconds = 500;
constexpr int kTerminateGraceMilliseconds = 2000;

// The endpoint after fixing its name against the devices of its direction. Where device
// names may look like file names, one that equals a device's name is a device. Pipes,
// "-d", "-n" and URLs need no device list; a name shaped like a file stays a file when
// the devices cannot be listed (files need no sound server).
Endpoint fixedEndpoint(const std::string& spec,
                       std::vector<std::string> (SoXRepeaterKind::*list)() const,
                       const SoXRepeaterKind& kind) {
  Endpoint e = SoXOptions::endpoint(spec);
  if (e.kind == EndpointKind::NonDevice && !SoXOptions::isFileShapedEndpoint(spec)) return e;
  std::vector<std::string> devices;
  try {
    devices = (kind.*list)();
  } catch (const corekit::Error&) {
    if (e.kind == EndpointKind::NonDevice) return e;
    throw;
  }
  e = SoXOptions::endpoint(fixDevName(spec, devices));
  if (platform::deviceNameShape() == platform::DeviceNameShape::MayLookLikeFile &&
      std::find(devices.begin(), devices.end(), e.spec) != devices.end())
    e.kind = EndpointKind::Device;
  return e;
}

std::unique_ptr<platform::ChildProcess> start(const std::string& folder, SoXOptions& opts,
                                              const Endpoint& in, const Endpoint& out,
                                              const std::string& name) {
  opts.prepareCommandLine(folder, in, out, name);
  platform::SpawnRequest request;
  request.program = opts.program();
  request.commandLine = opts.commandLine();
  request.args = opts.arguments();
  request.environment = {
      {"PATH", platform::prependPath(folder, platform::getEnv("PATH").value_or(""))}};
  request.window = platform::ShowWindow::Hidden;
  return platform::spawnWithOutputPipe(request);
}

}  // namespace

RepeaterPtr SoXRepeaterKind::launch(const std::string& waveIn, const std::string& waveOut,
                                    SoXOptions& opts, const std::string& name) const {
  std::string folder = soxFolder();
  Endpoint in = fixedEndpoint(waveIn, &SoXRepeaterKind::waveIns, *this);
  Endpoint out = fixedEndpoint(waveOut, &SoXRepeaterKind::waveOuts, *this);
  auto child = start(folder, opts, in, out, name);
  int pid = child->pid();
  relayOutput(std::move(child));
  auto confirm = [this, pid] {
    auto process = findSoXProcessById(pid);
    if (!process) throw corekit::ValueError("SoX process run failure");
    return std::make_shared<SoXRepeater>(*this, std::move(*process));
  };
  if (LaunchBatch* batch = LaunchBatch::open()) {
    batch->defer(LaunchBatch::Clock::now() + std::chrono::milliseconds(kSettleMilliseconds),
                 [confirm] { confirm(); });
    return nullptr;
  }
  corekit::pause(kSettleMilliseconds);
  return confirm();
}

void SoXRepeater::close() {
  requestClose();
  finishClose();
  corekit::pause(kSettleMilliseconds);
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
  platform::awaitProcessEnd(process_.pid, *closeDeadline_);
  closeDeadline_.reset();
  closed_ = true;
}

}  // namespace ondix
