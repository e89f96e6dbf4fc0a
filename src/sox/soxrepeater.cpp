/*
 * Rebuilds repeaters from running SoX processes and describes them to the user and to the rest of
 * the program. The command line is the only record: findAll gets the marked processes, repeatersOf
 * builds a SoXRepeater from each, and the constructor parses the options once. The text, stream
 * and delay methods then answer from those parsed options, while priority and halted state are
 * asked of the system at each call.
 */
#include "sox/soxrepeater.h"

#include <cstdio>

#include "corekit/argsplit.h"
#include "corekit/blanks.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "repeaters/delaybound.h"
#include "repeaters/devicenames.h"
#include "repeaters/launchline.h"
#include "sox/soxoptionwords.h"
#include "sox/soxpriority.h"
#include "sox/soxprocess.h"

namespace ondix {

// The members are initialised in the order of their declaration, which matters here: options_
// parses the arguments of the process_ already moved in, and the name and endpoints are then read
// from options_. A throw from any of these readers means no repeater is made; repeatersOf relies
// on that to pass a process over.
SoXRepeater::SoXRepeater(const SoXRepeaterKind& kind, platform::ProcessInfo process)
    : kind_(kind),
      process_(std::move(process)),
      options_(process_.args, OptionsMode::CommandLine),
      name_(options_.name()),
      source_(options_.source()),
      destination_(options_.destination()) {
  // info shows the effects; a marker whose effects cannot be read is no repeater of ours.
  options_.effects();
}

// After closing, the name reads as empty, so info shows "<no name>" and userCommand writes no
// name.
std::string SoXRepeater::name() const { return closed_ ? std::string() : name_; }

RepeaterStatus SoXRepeater::status() const {
  return closed_ ? RepeaterStatus::Closed : RepeaterStatus::Running;
}

std::string SoXRepeater::info() const {
  std::string shownName = name().empty() ? "<no name>" : name();
  // Read from the process, so it holds for a repeater that another Ondix started too.
  std::string priority = soxSchedulingText(platform::processScheduling(process_.pid));
  if (!priority.empty()) priority += "\n";
  return description() + "\nName " + shownName + ", from " + source() + " to " + destination() +
         ".\nProcessID " + std::to_string(process_.pid) +
         ".\nOptions/effects: " + options_.effects() + "\n" + priority;
}

std::optional<StreamPlan> SoXRepeater::streamPlan() const {
  // An empty string means a stream on whatever device the server gives, while nullopt means no
  // device stream at all. "-d" is tested first, so it gives the empty string whatever kind the
  // options report for it.
  auto device = [](const std::string& endpoint, EndpointKind kind) -> std::optional<std::string> {
    if (endpoint == "-d") return std::string();
    if (kind == EndpointKind::Device) return endpoint;
    return std::nullopt;
  };
  StreamPlan plan{{platform::StreamOwner::Kind::Process, static_cast<std::uint32_t>(process_.pid)},
                  device(source_, options_.sourceKind()),
                  device(destination_, options_.destinationKind())};
  if (platform::isProcessHalted(process_.pid)) plan.run = OwnerRun::Halted;
  // SoX takes and gives sound at the rate it was told; it steers by neither device's clock.
  if (plan.capture && plan.playback) plan.clocks = ClockFollow::DoesNot;
  return plan;
}

std::optional<int> SoXRepeater::delayBoundMs() const {
  std::vector<std::string> words;
  try {
    words = corekit::splitArgs(options_.effects());
  } catch (const corekit::Error&) {
    return delayBoundInForce(std::nullopt);
  }
  // Keeps the option words alone, so that an effect's argument is not taken for an option:
  // "--delay-bound 200 gain -3" is cut to its first two words, because "gain" starts the effects.
  words.resize(soxOptionPartEnd(words));
  std::optional<int> option;
  try {
    option = delayBoundOption(words);
  } catch (const corekit::Error&) {
    // A bound that no longer reads (made by hand): the setting's.
  }
  return delayBoundInForce(option);
}

std::string SoXRepeater::lateNote() const {
  if (options_.sourceKind() != EndpointKind::Device ||
      options_.destinationKind() != EndpointKind::Device)
    return "";
  return "Its delay is not corrected for the drift between the clocks of its two devices, so "
         "it grows until the repeater is relaunched (watch does so); a loop repeater's is "
         "corrected";
}

std::string SoXRepeater::userCommand() const {
  // The line is built in steps that each fall back to something plainer, so a repeater whose
  // options cannot be written or parsed still gets a line to show.
  std::string options;
  try {
    options = options_.cmd();
  } catch (const std::exception& e) {
    corekit::safePrint("The options of the SoX repeater of process " +
                       std::to_string(process_.pid) + " cannot be read back (" + e.what() +
                       "): its line holds its effects alone");
    options = options_.effects();
  }
  std::string typed = "SoX " + corekit::quoteWord(source()) + " " +
                      corekit::quoteWord(destination()) + " " + options;
  // Parsing the text and writing it again gives the line the launch line's own form. The name is
  // not part of the typed text, so it is set on the parsed line afterwards.
  LaunchLine line;
  try {
    line = parseLaunchLine(typed);
  } catch (const corekit::Error&) {
    // Options that no longer read as words are shown as they are.
    return name().empty() ? typed : typed + " " + corekit::quoteWord(":" + name());
  }
  line.name = name();
  return writeLaunchLine(line, NamePlace::End);
}

// Restores blanks that a device name lost at its ends: "Mic" becomes "Mic " when that is the only
// device that trims to "Mic". With both "Mic" and "Mic " listed the choice is open, and the
// endpoint comes back as given. The pointer refers into the caller's list, and the name is copied
// on return.
std::string fixDevName(const std::string& endpoint, const std::vector<std::string>& devices) {
  auto trim = [](const std::string& s) { return std::string(corekit::trimBlanks(s)); };
  std::string wanted = trim(endpoint);
  const std::string* match = nullptr;
  for (const auto& d : devices) {
    if (trim(d) != wanted) continue;
    if (match) return endpoint;  // more than one: leave it as it is
    match = &d;
  }
  return match ? *match : endpoint;
}

std::vector<RepeaterPtr> repeatersOf(const SoXRepeaterKind& kind,
                                     std::vector<platform::ProcessInfo> processes) {
  std::vector<RepeaterPtr> found;
  std::vector<std::string> passedOver;
  for (auto& process : processes) {
    // The id and program are copied before the process is moved into the repeater, because the
    // handler below still needs them when the constructor throws.
    int pid = process.pid;
    std::string program = process.args.empty() ? process.imageName : process.args.front();
    try {
      found.push_back(std::make_shared<SoXRepeater>(kind, std::move(process)));
    } catch (const corekit::Error&) {
      passedOver.push_back(std::to_string(pid) + " (" + program + ")");
    }
  }
  // The passed-over processes are gathered first so that one message covers them all, however many
  // there are.
  if (passedOver.size() == 1)
    corekit::msg("Passed over an unreadable Ondix marker in process " + passedOver.front() + ".");
  else if (!passedOver.empty()) {
    std::string which;
    for (const auto& p : passedOver) which += (which.empty() ? "" : ", ") + p;
    corekit::msg("Passed over unreadable Ondix markers in processes " + which + ".");
  }
  return found;
}

std::vector<RepeaterPtr> SoXRepeaterKind::findAll() const {
  return repeatersOf(*this, findMarkedSoXProcesses());
}

void registerSoXRepeaterKind() { Repeater::registerClass(std::make_shared<SoXRepeaterKind>()); }

}  // namespace ondix
