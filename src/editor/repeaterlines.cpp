/*
 * Translates between repeaters and the lines of the editor. One direction writes a repeater as a
 * line; the other reads a text into canonical lines, and finds or launches the repeater that a
 * line describes. Searches bring both the line and each repeater's command into canonical form
 * before comparing, so the two need not be written alike.
 */
#include "editor/repeaterlines.h"

#include <map>
#include <optional>

#include "commands/launchcommand.h"
#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "corekit/padtext.h"
#include "corekit/select.h"
#include "repeaters/launchbatch.h"

namespace ondix {

namespace {

// The name a line gives its repeater; "" when it has none or cannot be read.
std::string nameOf(const std::string& line) {
  try {
    return parseLaunchLine(line).name;
  } catch (const corekit::Error&) {
    return {};
  }
}

}  // namespace

std::string editorLine(const Repeater& r) {
  std::string command = r.userCommand();
  LineState state = r.status() == RepeaterStatus::Stopped ? LineState::Stopped : LineState::Running;
  try {
    LaunchLine line = parseLaunchLine(command);
    line.state = state;
    return writeLaunchLine(line, NamePlace::Front);
  } catch (const corekit::Error&) {
    // A command that cannot be parsed is still shown as text, with "!" in front when stopped, so
    // that it does not fail the whole listing.
    std::string text = collapseBlanks(corekit::strip(command));
    return state == LineState::Stopped ? "!" + text : text;
  }
}

std::vector<std::string> editorLines(const std::string& text, std::vector<std::string>& refused) {
  std::vector<std::string> lines;
  std::map<std::string, std::size_t> named;  // name -> the line number that gave it
  for (const corekit::PadLine& padLine : corekit::numberedPadLines(text)) {
    std::string line = canonicalLineText(padLine.text);
    std::string name = nameOf(line);
    if (!name.empty()) {
      auto [first, isNew] = named.emplace(name, padLine.number);
      if (!isNew) {
        refused.push_back("Line " + std::to_string(padLine.number) + " names the repeater '" +
                          name + "' that line " + std::to_string(first->second) +
                          " names already: line " + std::to_string(padLine.number) +
                          " is left out");
        continue;
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> editorLines(const std::string& text) {
  std::vector<std::string> refused;
  return editorLines(text, refused);
}

RepeaterPtr findRepeaterOfLine(const std::string& line, const std::vector<RepeaterPtr>& loaded) {
  if (corekit::strip(line).empty()) throw corekit::ValueError("An empty line names no repeater");
  std::string wanted = canonicalLineText(line);
  // Of several repeaters with equal lines, the earliest in `loaded` is returned; a caller that
  // wants the next one must first take this one out.
  for (const auto& r : loaded)
    if (canonicalLineText(r->userCommand()) == wanted) return r;
  return nullptr;
}

void launchLine(RepeaterShell& cmd, const std::string& line) {
  launchLine(cmd, line, Questions::Never);
}

void launchLine(RepeaterShell&, const std::string& line, Questions questions) {
  LaunchLine parsed = parseLaunchLine(line);
  bool stopAfter = parsed.state == LineState::Stopped;
  parsed.state = LineState::Running;
  if (parsed.type.empty() && parsed.others.empty())
    throw corekit::ValueError("Nothing to launch in the line '" + line + "'");
  // Checked before the launch, so that a line whose repeater cannot be stopped fails without
  // leaving one running.
  if (stopAfter) checkLineStoppable(writeLaunchLine(parsed, NamePlace::End));
  {
    // The guard ends with this block, so it covers the launch and not the stop that follows.
    std::optional<corekit::NoQuestions> noQuestions;
    if (questions == Questions::Never) noQuestions.emplace();
    launch(parsed, IncludeDefaults::No);
  }
  if (!stopAfter) return;
  std::string text = writeLaunchLine(parsed, NamePlace::End);
  // Within a launch batch the new repeater is there once its launch is confirmed.
  LaunchBatch::whenConfirmed([text] {
    // The callback holds its own copy of the text because it may run after this function has
    // returned, and it lists the repeaters afresh to include the new one.
    RepeaterPtr launched = findRepeaterOfLine(text, Repeater::findAll());
    if (!launched) throw corekit::ValueError("No repeaters matched '" + text + "'");
    launched->setRunning(false);
  });
}

}  // namespace ondix
