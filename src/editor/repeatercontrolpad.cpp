#include "editor/repeatercontrolpad.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <set>

#include "commands/repeatershell.h"
#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "repeaters/audiodevices.h"
#include "repeaters/launchbatch.h"
#include "repeaters/launchline.h"
#include "repeaters/repeaterturn.h"

namespace ondix {

const char* const RepeaterControlPad::headerText =
    "# Ondix repeater editor: Save to apply updates, close to return to Ondix.\n"
    "# Type \"help edit\" at an Ondix prompt (when this window is not open) for details.\n";

namespace {

std::string withoutBang(const std::string& line) {
  return !line.empty() && line.front() == '!' ? line.substr(1) : line;
}

// In a handler: throws on Ctrl+C and exit requests, which are no line's failure.
void passStopsOn() {
  try {
    throw;
  } catch (const std::exception& e) {
    if (corekit::passesThrough(e)) throw;
  } catch (...) {
  }
}

// A line longer than this is refused before it is read: no repeater needs one, and
// reading one takes many times its size.
constexpr std::size_t kLongestLine = 64 * 1024;
// A longer text in a message keeps its two ends and says how much is left out.
constexpr std::size_t kLongestShown = 300;

// The name and the devices of a line, as far as they can be read.
struct LineMarks {
  bool known = false;  // false: the line could not be read, or names saved repeaters
  std::string name;
  std::vector<std::string> devices;  // case-folded device names of its endpoints
};

LineMarks marksOf(const std::string& line) {
  LineMarks marks;
  LaunchLine parsed;
  try {
    parsed = parseLaunchLine(withoutBang(line));
  } catch (const corekit::Error&) {
    return marks;
  }
  const RepeaterKind* kind = repeaterRegistry().kindOfType(parsed.type);
  if (!kind || parsed.source.empty() || parsed.destination.empty()) return marks;
  marks.known = true;
  marks.name = parsed.name;
  for (const std::string& spec : {parsed.source, parsed.destination})
    if (kind->endpointWait(parsed.type, spec) != EndpointWait::NoDevice)
      marks.devices.push_back(corekit::casefold(kind->deviceNameOf(parsed.type, spec)));
  return marks;
}

// Whether the repeater of `added` may run beside those of `removed` until they close: it
// shares no name and no device with any of them, as far as the lines tell.
bool standsApart(const LineMarks& added, const std::vector<LineMarks>& removed) {
  if (!added.known) return false;
  for (const LineMarks& r : removed) {
    if (!r.known) return false;
    if (!added.name.empty() && added.name == r.name) return false;
    for (const std::string& d : added.devices)
      if (std::find(r.devices.begin(), r.devices.end(), d) != r.devices.end()) return false;
  }
  return true;
}

}  // namespace

std::string shortenedText(const std::string& text) {
  if (text.size() <= kLongestShown) return text;
  auto follows = [&](std::size_t i) {  // a UTF-8 continuation byte
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  std::size_t head = kLongestShown / 2;
  while (head > 0 && follows(head)) --head;
  std::size_t tail = text.size() - kLongestShown / 2;
  while (follows(tail)) ++tail;
  std::size_t left = 0;
  for (std::size_t i = head; i < tail; ++i) left += follows(i) ? 0 : 1;
  return text.substr(0, head) + " [... " + std::to_string(left) + " characters left out ...] " +
         text.substr(tail);
}

std::string asctimeText(std::time_t when) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local = *std::localtime(&when);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", days[local.tm_wday % 7],
                months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return text;
}

RepeaterControlPad::RepeaterControlPad(RepeaterShell& cmd,
                                       const std::vector<RepeaterPtr>& repeaters, ApplyMode mode,
                                       Questions questions)
    : ControlPad(buildText(repeaters)), cmd_(cmd), mode_(mode), questions_(questions) {}

std::string RepeaterControlPad::buildText(const std::vector<RepeaterPtr>& repeaters) {
  std::string lines;
  for (size_t i = 0; i < repeaters.size(); ++i)
    lines += (i ? "\n" : "") + editorLine(*repeaters[i]);
  return std::string(headerText) + "\n" + lines + "\n\n";
}

std::string RepeaterControlPad::cleanText(const std::string& text, corekit::CleanUp mode) const {
  if (mode == corekit::CleanUp::Basic)
    return withoutRepeatedNames(ControlPad::cleanText(withoutLongLines(text), mode));
  std::string clean = ControlPad::cleanText(text, mode);
  if (mode != corekit::CleanUp::Full) return clean;
  std::string moved;
  size_t start = 0;
  while (start <= clean.size()) {
    size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    std::string line = clean.substr(start, end - start);
    if (!line.empty()) moved += (moved.empty() ? "" : "\n") + canonicalLineText(line);
    start = end + 1;
  }
  return moved;
}

void RepeaterControlPad::process(const std::vector<std::string>& removals,
                                 const std::vector<std::string>& adds) {
  // The save is one turn: no other Ondix lists or changes repeaters in between.
  std::optional<RepeaterTurn> turn;
  if (mode_ == ApplyMode::Act) turn.emplace();
  OneDeviceQuery devices;  // one device list a direction for the whole save
  repeaters_ = Repeater::findAll();
  notified_ = false;
  std::vector<std::string> removed = removals;
  std::vector<std::string> added = adds;
  // The order of the lines means nothing: a line that only moved (the system lists the
  // repeaters in an order of its own) keeps its repeater.
  for (size_t i = 0; i < removed.size();) {
    auto same = std::find(added.begin(), added.end(), removed[i]);
    if (same == added.end()) {
      ++i;
      continue;
    }
    added.erase(same);
    removed.erase(removed.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (size_t i = 0; i < removed.size();) {
    bool paired = false;
    for (size_t j = 0; j < added.size() && !paired; ++j) {
      const std::string& before = removed[i];
      const std::string& after = added[j];
      bool starts = before == "!" + after;
      bool stops = after == "!" + before;
      if (!starts && !stops) continue;
      paired = true;
      try {
        if (starts)
          start(after);
        else
          stop(before);
        ++result_.applied;
      } catch (...) {
        passStopsOn();
        ++result_.failed;
        corekit::msgText(corekit::failureText(std::current_exception()));
      }
      removed.erase(removed.begin() + static_cast<std::ptrdiff_t>(i));
      added.erase(added.begin() + static_cast<std::ptrdiff_t>(j));
    }
    if (!paired) ++i;
  }
  // New lines that share no name and no device with a line to close are launched before
  // the closes, so that their repeaters run while the old ones end; the others after.
  std::vector<LineMarks> removedMarks;
  for (const auto& line : removed) removedMarks.push_back(marksOf(line));
  std::vector<std::string> first, after;
  for (const auto& line : added)
    (standsApart(marksOf(line), removedMarks) ? first : after).push_back(line);
  try {
    launchLines(first);
    closeLines(removed);
    launchLines(after);
  } catch (...) {
    notified_ = false;
    repeaters_.clear();
    throw;
  }
  notified_ = false;
  repeaters_.clear();
}

void RepeaterControlPad::closeLines(const std::vector<std::string>& lines) {
  if (mode_ == ApplyMode::DryRun) {
    for (const auto& line : lines) {
      try {
        remove(line);
      } catch (...) {
        passStopsOn();
        reportFailure(std::current_exception());
      }
    }
    return;
  }
  std::vector<std::string> texts;
  std::vector<RepeaterPtr> closing;
  for (const auto& line : lines) {
    try {
      std::string text = withoutBang(line);
      updateMessage("Closing " + shortenedText(text));
      RepeaterPtr r = repeaterOfLine(text);
      std::erase(repeaters_, r);  // a second line of the same text finds the next one
      closing.push_back(r);
      texts.push_back(text);
    } catch (...) {
      passStopsOn();
      reportFailure(std::current_exception());
    }
  }
  // All are asked to end before any is awaited, so that they end within one grace period.
  std::vector<std::exception_ptr> failures = closeTogether(closing);
  for (size_t i = 0; i < closing.size(); ++i) {
    if (failures[i]) {
      repeaters_.push_back(closing[i]);  // still loaded: its name stays taken
      lineFailed("Cannot close " + texts[i], failures[i]);
    } else {
      ++result_.applied;
    }
  }
}

void RepeaterControlPad::launchLines(const std::vector<std::string>& lines) {
  if (mode_ == ApplyMode::DryRun) {
    for (const auto& line : lines) {
      try {
        add(line);
      } catch (...) {
        passStopsOn();
        reportFailure(std::current_exception());
      }
    }
    return;
  }
  // Every line is started, then all are confirmed after one shared wait.
  LaunchBatch batch;
  std::vector<bool> started(lines.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    batch.setOwner(i);
    try {
      bool stopAfter = !lines[i].empty() && lines[i].front() == '!';
      std::string text = withoutBang(lines[i]);
      if (stopAfter) checkLineStoppable(text);
      updateMessage((stopAfter ? "Running and stopping " : "Running ") + shortenedText(text));
      checkNameFree(text);
      launchLine(cmd_, lines[i], questions_);
      started[i] = true;
    } catch (...) {
      passStopsOn();
      reportFailure(std::current_exception());
    }
  }
  std::vector<std::exception_ptr> failures(lines.size());
  for (const LaunchBatch::Failure& f : batch.settle())
    if (!failures[f.owner]) failures[f.owner] = f.failure;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!started[i]) continue;
    if (failures[i])
      lineFailed("Cannot run " + withoutBang(lines[i]), failures[i]);
    else
      ++result_.applied;
  }
}

void RepeaterControlPad::checkNameFree(const std::string& line) const {
  std::string name = marksOf(line).name;
  if (name.empty()) return;
  for (const auto& r : repeaters_)
    if (r->name() == name)
      throw corekit::CommandError("Not launched: a repeater named " + name +
                                  " is loaded already (" + shortenedText(r->userCommand()) + ")");
}

void RepeaterControlPad::lineFailed(const std::string& what, std::exception_ptr e) {
  ++result_.failed;
  corekit::msgText(shortenedText(what) + ": " + shortenedText(corekit::failureText(e)));
}

void RepeaterControlPad::remove(const std::string& line) {
  std::string text = withoutBang(line);
  if (mode_ == ApplyMode::DryRun) {
    updateMessage("Would close " + text);
    repeaterOfLine(text);
    ++result_.applied;
    return;
  }
  updateMessage("Closing " + text);
  RepeaterPtr r = repeaterOfLine(text);
  r->close();
  std::erase(repeaters_, r);
  ++result_.applied;
}

void RepeaterControlPad::add(const std::string& line) {
  bool stopAfter = !line.empty() && line.front() == '!';
  std::string text = withoutBang(line);
  if (stopAfter) checkLineStoppable(text);
  if (mode_ == ApplyMode::DryRun) {
    updateMessage((stopAfter ? "Would run and stop " : "Would run ") + text);
    ++result_.applied;
    return;
  }
  updateMessage((stopAfter ? "Running and stopping " : "Running ") + text);
  try {
    launchLine(cmd_, line, questions_);
  } catch (...) {
    repeaters_ = Repeater::findAll();
    throw;
  }
  repeaters_ = Repeater::findAll();
  ++result_.applied;
}

void RepeaterControlPad::start(const std::string& line) {
  RepeaterPtr r = repeaterOfLine(line);
  r->kind().checkStoppable(line);
  if (mode_ == ApplyMode::DryRun) {
    updateMessage("Would start " + line);
    return;
  }
  updateMessage("Starting " + line);
  r->setRunning(true);
}

void RepeaterControlPad::stop(const std::string& line) {
  RepeaterPtr r = repeaterOfLine(line);
  r->kind().checkStoppable(line);
  if (mode_ == ApplyMode::DryRun) {
    updateMessage("Would stop " + line);
    return;
  }
  updateMessage("Stopping " + line);
  r->setRunning(false);
}

std::string RepeaterControlPad::withoutLongLines(const std::string& text) const {
  std::string kept;
  std::size_t start = 0;
  for (std::size_t number = 1; start <= text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t length = end - start;
    if (length > kLongestLine) {
      corekit::msgText("Line " + std::to_string(number) + " is " + std::to_string(length) +
                       " bytes long, more than a repeater line may be (" +
                       std::to_string(kLongestLine) + "): line " + std::to_string(number) +
                       " is left out");
      ++result_.failed;
      if (kept.empty()) kept.reserve(text.size() - length);
      kept += '\n';  // the later lines keep their numbers
    } else {
      kept.append(text, start, end - start + (end < text.size() ? 1 : 0));
    }
    start = end + 1;
  }
  return kept;
}

std::string RepeaterControlPad::withoutRepeatedNames(const std::string& text) const {
  std::vector<std::string> refused, lines;
  try {
    lines = editorLines(text, refused);
  } catch (const corekit::Error&) {
    return text;  // the full clean-up says why
  }
  if (refused.empty()) return text;
  for (const auto& why : refused) corekit::msgText(why);
  result_.failed += static_cast<int>(refused.size());
  std::string kept;
  for (const auto& line : lines) kept += line + "\n";
  return kept;
}

RepeaterPtr RepeaterControlPad::repeaterOfLine(const std::string& line) const {
  RepeaterPtr r = findRepeaterOfLine(line, repeaters_);
  if (!r) throw corekit::ValueError("No repeaters matched '" + line + "'");
  return r;
}

void RepeaterControlPad::updateMessage(const std::string& text) {
  if (!notified_) {
    notified_ = true;
    corekit::msgText(mode_ == ApplyMode::DryRun
                         ? std::string("Dry run, nothing is changed:")
                         : "Update " + asctimeText(std::time(nullptr)) + ":");
  }
  corekit::msgText("   " + text);
}

// The pad's only message tells of a line that moved down (its removal cancelled): for
// repeaters, whose lines have no order, that is no news.
void RepeaterControlPad::message(const std::string&) {}

void RepeaterControlPad::reportFailure(std::exception_ptr e) {
  ++result_.failed;
  corekit::safePrint(shortenedText(corekit::failureText(e)));
}

}  // namespace ondix
