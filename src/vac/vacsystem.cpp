/*
 * Puts VACSystem's calls through to the platform and corekit functions and owns the one desktop
 * object that desktop() hands out.
 */
#include "vac/vacsystem.h"

#include "corekit/terminal.h"

namespace ondix {

namespace {

class RealVACSystem : public VACSystem {
 public:
  platform::Desktop& desktop() override { return *desktop_; }
  // The `platform::` qualifier matters: unqualified, the call would find this method and recurse
  // without end. pause() needs `corekit::` for the same reason.
  int startProgram(const std::string& commandLine, platform::StartWindow window) override {
    return platform::startProgram(commandLine, window);
  }
  bool waitUntilIdle(int pid, int timeoutMs) override {
    return platform::waitForInputIdle(pid, timeoutMs);
  }
  std::optional<std::string> commandLineOf(int pid) override {
    auto process = platform::findProcessById(pid);
    if (!process) return std::nullopt;
    return process->commandLine;
  }
  bool terminate(int pid) override { return platform::terminateProcess(pid); }
  void pause(int milliseconds) override { corekit::pause(milliseconds); }

 private:
  // Made once with the object; references from desktop() are good only while it lives.
  std::unique_ptr<platform::Desktop> desktop_ = platform::systemDesktop();
};

}  // namespace

std::unique_ptr<VACSystem> systemVACSystem() { return std::make_unique<RealVACSystem>(); }

}  // namespace ondix
