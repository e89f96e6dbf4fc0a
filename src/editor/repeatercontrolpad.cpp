#include "editor/repeatercontrolpad.h"

#include <ctime>

#include "corekit/errors.h"
#include "corekit/message.h"
#include "ondixcmd.h"

namespace ondix {

const char* const RepeaterControlPad::headerText =
    "# Ondix repeater editor: Save to apply updates, close to return to Ondix.\n"
    "# Type \"help edit\" at an Ondix prompt (when this window is not open) for details.\n";

namespace {

std::string withoutBang(const std::string& line) {
  return !line.empty() && line.front() == '!' ? line.substr(1) : line;
}

}  // namespace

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

RepeaterControlPad::RepeaterControlPad(OndixCmd& cmd, const std::vector<RepeaterPtr>& repeaters,
                                       ApplyMode mode, Questions questions)
    : ControlPad(buildText(repeaters)), cmd_(cmd), mode_(mode), questions_(questions) {}

std::string RepeaterControlPad::buildText(const std::vector<RepeaterPtr>& repeaters) {
  std::string lines;
  for (size_t i = 0; i < repeaters.size(); ++i)
    lines += (i ? "\n" : "") + editorLine(*repeaters[i]);
  return std::string(headerText) + "\n" + lines + "\n\n";
}

std::string RepeaterControlPad::cleanText(const std::string& text, corekit::CleanUp mode) const {
  std::string clean = ControlPad::cleanText(text, mode);
  if (mode != corekit::CleanUp::Full) return clean;
  std::string moved;
  size_t start = 0;
  while (start <= clean.size()) {
    size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    std::string line = clean.substr(start, end - start);
    if (!line.empty()) moved += (moved.empty() ? "" : "\n") + launchOrder(line);
    start = end + 1;
  }
  return moved;
}

void RepeaterControlPad::process(const std::vector<std::string>& removals,
                                 const std::vector<std::string>& adds) {
  repeaters_ = Repeater::findAll();
  notified_ = false;
  std::vector<std::string> removed = removals;
  std::vector<std::string> added = adds;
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
      } catch (const corekit::KeyboardInterrupt&) {
        throw;
      } catch (const corekit::ExitRequest&) {
        throw;
      } catch (...) {
        ++result_.failed;
        corekit::msgText(corekit::failureText(std::current_exception()));
      }
      removed.erase(removed.begin() + static_cast<std::ptrdiff_t>(i));
      added.erase(added.begin() + static_cast<std::ptrdiff_t>(j));
    }
    if (!paired) ++i;
  }
  try {
    ControlPad::process(removed, added);
  } catch (...) {
    notified_ = false;
    repeaters_.clear();
    throw;
  }
  notified_ = false;
  repeaters_.clear();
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

void RepeaterControlPad::message(const std::string& text) { corekit::msgText(text); }

void RepeaterControlPad::reportFailure(std::exception_ptr e) {
  ++result_.failed;
  ControlPad::reportFailure(e);
}

}  // namespace ondix
