/*
 * Carries out the commands that act on loaded repeaters: close, start, stop, show, hide and info.
 * They share one selection, which filters the loaded repeaters, matches the typed words against
 * their listing lines, asks where needed, and returns the repeaters with the messages to show.
 * Most then go through applyAction, which acts on one repeater after another; close instead hands
 * the whole choice to closeTogether, and info can answer in JSON without any selection.
 */
#include "commands/repeateractions.h"

#include <algorithm>
#include <exception>
#include <tuple>
#include <vector>

#include "commands/repeaterjson.h"
#include "commands/repeaterlisting.h"
#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/select.h"
#include "platform/audiodev.h"
#include "repeaters/audiodevices.h"
#include "repeaters/devicefollow.h"
#include "repeaters/repeaterturn.h"
#include "repeaters/repeatervolume.h"

namespace ondix {

namespace {

// A candidate with its line, read once per command.
struct Candidate {
  // Also serves as the repeater's identity: pick compares these pointers to find duplicates.
  RepeaterPtr repeater;
  // Left empty until choose knows that lines are needed.
  std::string line;
};

// Compares the whole text, in any letter case, so "ALL" counts but "all desk" is two words to
// match.
bool isAll(const std::string& text) { return corekit::casefold(text) == "all"; }

// Matches against the listing line and not just the name, so a word can pick a repeater by
// anything its line shows.
std::vector<Candidate> holding(const std::vector<Candidate>& candidates, const std::string& word) {
  std::vector<Candidate> kept;
  for (const auto& c : candidates)
    if (lineHolds(c.line, word)) kept.push_back(c);
  return kept;
}

// Sets no askOnSingle, unlike delete, so a single match is handled by the default of
// SelectOptions.
std::vector<Candidate> choose(const std::vector<Candidate>& matches, const std::string& heading) {
  return corekit::selectMatch(
      matches, [](const Candidate& c) { return c.line; },
      corekit::SelectOptions{heading, corekit::Multiple::Yes});
}

// The repeaters the typed words pick, in the order they are acted on.
std::vector<Candidate> pick(const std::vector<Candidate>& candidates,
                            const std::vector<std::string>& words) {
  // With no word or one, there is a single choice. Two or more words bring one choice each, in
  // typed order, and a word's matches are offered even if an earlier word already picked some of
  // them.
  if (words.size() <= 1)
    return choose(words.empty() ? candidates : holding(candidates, words[0]), "Select Repeaters");
  std::vector<Candidate> chosen;
  for (const auto& w : words) {
    for (const auto& c : choose(holding(candidates, w), "Select Repeaters Matching " + w)) {
      // Keeps a repeater from being acted on twice. If the first word yields A and B and the
      // second B and C, the result is A, B, C, in that order.
      bool seen = std::any_of(chosen.begin(), chosen.end(),
                              [&](const Candidate& o) { return o.repeater == c.repeater; });
      if (!seen) chosen.push_back(c);
    }
  }
  return chosen;
}

bool hasStatus(const Repeater& r, RepeaterStatus status) { return r.status() == status; }

// The chosen repeaters in the order they are acted on, each with the message shown before
// its action (empty for none).
struct Chosen {
  // Runs parallel to messages: both have the same length, and messages[i] belongs to repeaters[i].
  // The callers index one by the other without a check.
  std::vector<RepeaterPtr> repeaters;
  std::vector<std::string> messages;
};

// The selection procedure up to the actions: the messages "No repeaters to choose from."
// and "<action word> all repeaters" are shown here.
Chosen choose(const std::string& text, const std::string& actionWord,
              const CandidateFilter& filter) {
  std::vector<Candidate> candidates;
  // An empty filter lets every loaded repeater through. The lines stay blank here, since "all" has
  // no use for them.
  for (const auto& r : Repeater::findAll())
    if (!filter || filter(*r)) candidates.push_back({r, ""});
  Chosen chosen;
  if (candidates.empty()) {
    // Nothing to choose from is an error only when particular repeaters were asked for. A bare
    // command or "all" has nothing left to do, so it gets the same words as a plain message and an
    // empty choice.
    const std::string words = corekit::strip(text);
    if (!words.empty() && !isAll(words))
      throw corekit::CommandError("No repeaters to choose from.");
    corekit::msg("No repeaters to choose from.");
    return chosen;
  }
  if (isAll(text)) {
    if (!actionWord.empty()) corekit::msg(actionWord, "all repeaters");
    for (const auto& c : candidates) chosen.repeaters.push_back(c.repeater);
    // Fills in blank messages, because the one line "<action word> all repeaters" already stands
    // for them all; the lengths must still agree.
    chosen.messages.resize(chosen.repeaters.size());
    return chosen;
  }
  std::vector<std::string> words = corekit::splitArgs(text);
  // Read once here, so the line that is matched, the one offered in the list and the one in the
  // message are the same text, even if the repeater changes meanwhile.
  for (auto& c : candidates) c.line = repeaterLine(*c.repeater);
  for (const auto& c : pick(candidates, words)) {
    chosen.repeaters.push_back(c.repeater);
    chosen.messages.push_back(actionWord.empty() ? std::string() : actionWord + " " + c.line);
  }
  return chosen;
}

}  // namespace

// The selection is finished before the first action runs. Each message comes just before its
// action, and an exception from an action ends the loop, leaving the repeaters after it untouched.
void applyAction(const std::string& text, const RepeaterAction& action,
                 const std::string& actionWord, const CandidateFilter& filter) {
  Chosen chosen = choose(text, actionWord, filter);
  for (size_t i = 0; i < chosen.repeaters.size(); ++i) {
    if (!chosen.messages[i].empty()) corekit::msg(chosen.messages[i]);
    action(*chosen.repeaters[i]);
  }
}

// The chosen repeaters are closed together, so that closing many takes about as long as
// closing one.
corekit::CommandResult do_close(corekit::CommandShell&, const std::string& args) {
  // Chosen before the turn is taken, so another Ondix isn't kept waiting while the user looks at
  // the list. The turn then lasts until the function ends, also when a failure is rethrown.
  Chosen chosen = choose(args, "Closing", {});
  RepeaterTurn turn;  // not while a launch of another Ondix waits to be confirmed
  // The callback gets an index into chosen.repeaters, which finds the message of the repeater
  // concerned.
  auto failures = closeTogether(chosen.repeaters, [&](size_t i) {
    if (!chosen.messages[i].empty()) corekit::msg(chosen.messages[i]);
  });
  // A null entry stands for a repeater that closed without failure. Only the first failure is
  // thrown; later ones are not reported.
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);  // the first; the others were closed
  return {};
}

// Only stopped repeaters are candidates, so when all of them are running, "start desk" fails with
// "No repeaters to choose from." rather than starting one again.
corekit::CommandResult do_start(corekit::CommandShell&, const std::string& args) {
  applyAction(
      args, [](Repeater& r) { r.setRunning(true); }, "Starting",
      [](const Repeater& r) { return hasStatus(r, RepeaterStatus::Stopped); });
  return {};
}

// The reverse of start: only repeaters with the status Running are offered, so any other status
// leaves them out of "stop all" as well.
corekit::CommandResult do_stop(corekit::CommandShell&, const std::string& args) {
  applyAction(
      args, [](Repeater& r) { r.setRunning(false); }, "Stopping",
      [](const Repeater& r) { return hasStatus(r, RepeaterStatus::Running); });
  return {};
}

// Has no filter, so a repeater that is already shown can be picked again.
corekit::CommandResult do_show(corekit::CommandShell&, const std::string& args) {
  applyAction(
      args, [](Repeater& r) { r.show(); }, "Showing");
  return {};
}

// Like show, takes any loaded repeater, whatever its status.
corekit::CommandResult do_hide(corekit::CommandShell&, const std::string& args) {
  applyAction(
      args, [](Repeater& r) { r.hide(); }, "Hiding");
  return {};
}

namespace {

// The identity and whole name of each endpoint's device that has them ("Source identity:
// ...", "Source full name: ...").
std::string identityLines(const Repeater& r) {
  // Must outlive both lookups below, so that source and destination are answered from one query of
  // the devices.
  OneDeviceQuery devices;
  std::string lines;
  // The source is sought among the inputs and the destination among the outputs. An endpoint whose
  // device isn't found adds no line, and neither does an empty identity or full name.
  for (auto [what, name, direction] :
       {std::tuple{"Source", r.rawSource(), platform::Direction::Input},
        std::tuple{"Destination", r.rawDestination(), platform::Direction::Output}})
    if (auto device = deviceNow(name, direction)) {
      if (!device->identity.empty())
        lines += std::string(what) + " identity: " + device->identity + "\n";
      if (!device->fullName.empty())
        lines += std::string(what) + " full name: " + device->fullName + "\n";
    }
  return lines;
}

}  // namespace

corekit::CommandResult do_info(corekit::CommandShell&, const std::string& args) {
  // A result means that the arguments asked for JSON, and it is printed as it is; otherwise they
  // go on to the ordinary selection.
  if (auto json = jsonInfo(args)) {
    corekit::safePrint(*json);
    return {};
  }
  // The empty action word at the end suppresses the messages, including the one for "all", so only
  // the information itself appears.
  applyAction(
      args,
      [](Repeater& r) {
        std::string text = r.info();
        // The parts added below begin without a newline, so the text must end with one; an empty
        // text stays empty and gets no blank line.
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += identityLines(r);
        text += healthLines(r.health(HealthDepth::StreamsAndLevel));
        // readVolumes answers for a list, here of one repeater, so its answer is at index 0; when
        // there is none, the line is left out.
        if (auto volume = readVolumes({&r})[0]) text += "Volume " + volumeText(*volume) + ".\n";
        corekit::msg(text);
      },
      "");
  return {};
}

// Works by joining adjacent literals, so each argument must itself be a string literal; a variable
// would not compile. The result ends without a newline.
#define ONDIX_ACTION_HELP(first, second, third, done)               \
  first "\n" second "\n" third                                      \
        "\n"                                                        \
        "Otherwise, matches arguments against loaded repeaters.\n"  \
        "If there is exactly one match, that repeater is " done     \
        ".\n"                                                       \
        "Otherwise, a list appears allowing selection by number.\n" \
        "Type \"help selection\" for details on how to select by number."

// A macro and not a constant, because ONDIX_ACTION_HELP can only join literals.
#define ONDIX_LISTS_ALL "With no arguments, lists all repeaters."

// The comma of "all," sits inside the quotes of the literal and so doesn't split the macro's
// arguments.
const char* const kCloseHelp =
    ONDIX_ACTION_HELP("Close one or more repeaters.", "With \"all,\" closes all loaded repeaters.",
                      ONDIX_LISTS_ALL, "closed");
const char* const kStartHelp =
    ONDIX_ACTION_HELP("Start one or more loaded repeaters.",
                      "With \"all,\" starts all loaded repeaters that are not running already.",
                      ONDIX_LISTS_ALL, "started");
const char* const kStopHelp =
    ONDIX_ACTION_HELP("Stop one or more loaded repeaters.",
                      "With \"all,\" stops all loaded repeaters that are not stopped already.",
                      ONDIX_LISTS_ALL, "stopped");
const char* const kShowHelp =
    ONDIX_ACTION_HELP("Show one or more loaded repeaters.",
                      "With \"all,\" shows all loaded repeaters.", ONDIX_LISTS_ALL, "shown");
const char* const kHideHelp =
    ONDIX_ACTION_HELP("Hide one or more loaded repeaters.",
                      "With \"all,\" hides all loaded repeaters.", ONDIX_LISTS_ALL, "hidden");
// Gives its own third sentence and adds a line after the macro, starting with the "\n" that the
// macro's text lacks.
const char* const kInfoHelp = ONDIX_ACTION_HELP(
    "Show information for one or more repeaters.", "With \"all,\" applies to all loaded repeaters.",
    "With no arguments, lists all loaded repeaters.", "shown") "\n"
    "info --json NAME prints the loaded repeater of exactly that name as a JSON object.";

#undef ONDIX_LISTS_ALL
#undef ONDIX_ACTION_HELP

}  // namespace ondix
