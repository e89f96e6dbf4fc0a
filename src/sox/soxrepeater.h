#pragma once
// SoX repeaters: SoX processes started by Ondix and found again through the comment
// marker in their command lines, by this run or any other.
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "sox/soxkind.h"
#include "sox/soxoptions.h"

namespace ondix {

// The kind: finds marked SoX processes and starts new ones.
class SoXRepeaterKind : public SoXKind {
 public:
  std::vector<std::string> typeWords() const override { return {"SoX"}; }
  // One repeater per marked SoX process, in process-table order. A process whose marker
  // cannot be read is passed over (see repeatersOf).
  std::vector<RepeaterPtr> findAll() const override;
  // Resolves the SoX folder once per run, restores device names that lost blanks at their
  // ends, starts SoX with the folder in front of PATH and its streams' identity and
  // latency aim (soxstream.h) in its environment alone, passes its output on as messages,
  // and confirms the launch (soxconfirm.h: its streams connected, or a process that
  // stays), else fails with ValueError "SoX process run failure: <the launch as a line>
  // (<SoX's one line that tells why>)"; SoX's output is passed on only once the launch is
  // confirmed. "-d" and a monitor's name need the sound server: a failure to list the
  // devices passes on for them. While a LaunchBatch is open that check is the batch's
  // and nullptr is returned.
  RepeaterPtr launch(const std::string& source, const std::string& destination, SoXOptions& opts,
                     const std::string& name) const override;
  // A SoX process runs until it is closed: throws UnsupportedError saying so.
  void checkStoppable(const std::string& repeaterText) const override;
};

// Registers the SoX kind with the program's registry (once, at start-up).
void registerSoXRepeaterKind();

// One SoX process. Its name and endpoints are read from the marker when it is built.
class SoXRepeater : public Repeater {
 public:
  // Throws the marker readers' failure when the command line holds no readable marker:
  // its name, both endpoints and its effects must all read.
  SoXRepeater(const SoXRepeaterKind& kind, platform::ProcessInfo process);

  const RepeaterKind& kind() const override { return kind_; }
  std::string type() const override { return "SoX"; }
  std::string name() const override;
  RepeaterStatus status() const override;
  std::string rawSource() const override { return source_; }
  std::string rawDestination() const override { return destination_; }
  // Ends the process (on POSIX SIGTERM, then SIGKILL after 2 s) and returns once it is
  // gone (see platform::awaitProcessEnd).
  void close() override;
  // The same in two steps, without the last wait: SIGTERM (on Windows the end) at once,
  // then the wait for the process, killed when it is still there 2 s after the request.
  // SIGTERM first lets SoX complete the files it writes.
  void requestClose() override;
  void finishClose() override;
  std::string info() const override;
  std::string userCommand() const override;
  // Throws the kind's UnsupportedError: a SoX process cannot be stopped or started.
  void setRunning(bool wantRunning) override;
  std::optional<RepeaterHandle> handle() const override {
    return RepeaterHandle{"process", static_cast<std::uint64_t>(process_.pid)};
  }

  // Its process's streams; a device endpoint (one SoX reads after "-t <device type>")
  // wants its stream on that device, "-d" one on whatever device the server gives, a file
  // or other endpoint none.
  std::optional<StreamPlan> streamPlan() const override;
  // Its --delay-bound, else the setting's; none for a process whose options cannot be read.
  std::optional<int> delayBoundMs() const override;
  // Between two devices: its delay is not corrected for the drift of their clocks.
  std::string lateNote() const override;

  int processId() const { return process_.pid; }
  const SoXOptions& options() const { return options_; }

 private:
  const SoXRepeaterKind& kind_;
  platform::ProcessInfo process_;
  SoXOptions options_;
  std::string name_;
  std::string source_;
  std::string destination_;
  bool closed_ = false;
  std::optional<platform::Deadline> closeDeadline_;  // set while a close request is out
};

// The repeaters of these marked processes, in their order. A process whose marker cannot
// be read (another program whose command line merely holds the marker text, or a marker
// made by hand) is left out, and one message names every such process with its program.
std::vector<RepeaterPtr> repeatersOf(const SoXRepeaterKind& kind,
                                     std::vector<platform::ProcessInfo> processes);

// The one device name that equals `endpoint` once blanks at both ends are trimmed from
// both; else the endpoint unchanged.
std::string fixDevName(const std::string& endpoint, const std::vector<std::string>& devices);

}  // namespace ondix
