#include "corekit/controlpad.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "corekit/errors.h"
#include "corekit/linediff.h"
#include "corekit/message.h"
#include "corekit/padtext.h"
#include "corekit/terminal.h"
#include "platform/console.h"
#include "platform/filecontent.h"
#include "platform/stoprequest.h"

namespace corekit {

namespace {

// Editors that save by renaming the old file away and writing a new one leave a moment
// without the file; a missing file is looked for again this often, this far apart,
// before it counts as gone.
constexpr int kMissingChecks = 10;
constexpr int kMissingPauseMilliseconds = 100;
// Editors that save in place truncate the file, then write it: a save is read again this
// far apart, up to this many times, until two reads agree, so that a half-written file
// is never applied (it would close the repeaters of the lines not yet written).
constexpr int kSettleChecks = 10;
constexpr int kSettlePauseMilliseconds = 50;

std::vector<std::string> linesOf(const std::string& cleaned) {
  std::vector<std::string> lines;
  if (cleaned.empty()) return lines;
  size_t start = 0;
  for (;;) {
    size_t lf = cleaned.find('\n', start);
    lines.push_back(cleaned.substr(start, lf - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

// Ctrl+C and a request to end the program are not failures of one line or one save.
bool passesOn(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return passesThrough(x);
  } catch (...) {
    return false;
  }
}

}  // namespace

std::string failureText(std::exception_ptr e) {
  if (!e) return "Unknown failure";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "Unknown failure";
  }
}

ControlPad::ControlPad(const std::string& initialText)
    : initial_(initialText), txt_(ControlPad::cleanText(initialText, CleanUp::Basic)) {}

ControlPad::~ControlPad() {
  try {
    if (editor_) editor_->terminate();
  } catch (...) {
  }
  deleteFile();
}

void ControlPad::open(const EditorCommand& editor) {
  if (!path_.empty()) throw UnsupportedError("The pad's editor is open already");
  path_ = platform::createTempTextFile(fileNamePrefix(), ".txt", initial_);
  mode_ = editor.mode;
  // The file's first state is recorded before the editor starts, so that a save made at
  // once is seen as a change.
  stamp_.reset();
  try {
    changed();
    std::vector<std::string> args = editor.args;
    args.push_back(path_);
    editor_ =
        platform::startUserProgram(editor.program, args,
                                   mode_ == EditorMode::Terminal ? platform::ConsoleUse::Foreground
                                                                 : platform::ConsoleUse::Beside);
  } catch (...) {
    deleteFile();
    throw;
  }
}

void ControlPad::watchAndWait() {
  if (!editor_) throw UnsupportedError("The pad has no editor to watch");
  try {
    while (editor_->running()) {
      checkForChanges();
      sleepBetweenPolls(kPollMilliseconds);
      // SIGTERM or SIGHUP (where the owner catches them) end the program as Ctrl+C ends
      // the watching: the editor is ended and the file deleted on the way out.
      if (platform::endRequested()) throw ExitRequest(platform::endRequestStatus());
    }
  } catch (...) {
    // A terminal editor keeps the terminal until the user leaves it; only then may the
    // failure be shown.
    if (mode_ == EditorMode::Terminal && !passesOn(std::current_exception())) editor_->wait();
    throw;
  }
  platform::ProgramEnd end = editor_->wait();
  if (mode_ == EditorMode::Terminal) platform::clearInterrupt();  // it was the editor's
  checkForChanges();
  deleteFile();
  if (!end.abnormal.empty())
    reportFailure(std::make_exception_ptr(IOError("The editor ended abnormally: " + end.abnormal)));
  else if (end.status != 0)
    reportFailure(std::make_exception_ptr(
        IOError("The editor ended with exit status " + std::to_string(end.status))));
}

bool ControlPad::changed() {
  std::optional<platform::FileStamp> now = lookAtFile();
  if (!now) throw IOError(path_ + ": the file has gone (deleted or renamed while the editor ran)");
  if (stamp_ && *stamp_ == *now) return false;
  stamp_ = now;
  return true;
}

const std::string& ControlPad::text() const { return txt_; }

const std::string& ControlPad::path() const { return path_; }

void ControlPad::update(const std::string& txt) {
  std::vector<std::string> oldLines = linesOf(cleanText(txt_, CleanUp::Full));
  std::vector<std::string> newLines = linesOf(cleanText(txt, CleanUp::Full));
  std::vector<std::string> removals, adds;
  for (const DiffLine& d : diffLines(oldLines, newLines)) {
    std::string line(trimPadLine(d.text));
    switch (d.op) {
      case LineOp::Equal: break;
      case LineOp::Removed: removals.push_back(std::move(line)); break;
      case LineOp::Added: {
        auto same = std::find(removals.begin(), removals.end(), line);
        if (same != removals.end()) {
          message("Removing duplicate '" + line + "'");
          removals.erase(same);
        } else {
          adds.push_back(std::move(line));
        }
        break;
      }
    }
  }
  if (removals.empty() && adds.empty()) return;
  process(removals, adds);
  txt_ = txt;
}

std::string ControlPad::cleanText(const std::string& text, CleanUp mode) const {
  std::string basic = text + "\n";
  if (mode == CleanUp::Basic) return basic;
  return joinLines(significantPadLines(basic));
}

void ControlPad::process(const std::vector<std::string>& removals,
                         const std::vector<std::string>& adds) {
  auto each = [this](const std::vector<std::string>& lines, auto action) {
    for (const std::string& line : lines) {
      try {
        (this->*action)(line);
      } catch (...) {
        if (passesOn(std::current_exception())) throw;
        reportFailure(std::current_exception());
      }
    }
  };
  each(removals, &ControlPad::remove);
  each(adds, &ControlPad::add);
}

void ControlPad::reportFailure(std::exception_ptr e) { safePrint(failureText(e)); }

// A file that cannot be read ends the watching; one that cannot be decoded fails that
// save alone, as a save the clean-up refuses does.
void ControlPad::checkForChanges() {
  if (!changed()) return;
  std::string bytes = settledContent();
  try {
    update(cleanText(decodePadFile(bytes), CleanUp::Basic));
  } catch (...) {
    if (passesOn(std::current_exception())) throw;
    reportFailure(std::current_exception());
  }
}

std::string ControlPad::settledContent() const {
  std::string bytes = platform::readFileContent(path_);
  for (int check = 0; check < kSettleChecks; ++check) {
    sleepBetweenPolls(kSettlePauseMilliseconds);
    std::string again;
    try {
      again = platform::readFileContent(path_);
    } catch (const IOError&) {
      continue;  // an editor that renames the file away: not settled yet
    }
    if (again == bytes) break;
    bytes = std::move(again);
  }
  return bytes;
}

std::optional<platform::FileStamp> ControlPad::lookAtFile() const {
  for (int attempt = 0;; ++attempt) {
    if (auto stamp = platform::fileStamp(path_)) return stamp;
    if (attempt + 1 >= kMissingChecks) return std::nullopt;
    sleepBetweenPolls(kMissingPauseMilliseconds);
  }
}

void ControlPad::sleepBetweenPolls(int milliseconds) const {
  if (mode_ == EditorMode::Windowed) {
    pause(milliseconds);  // Ctrl+C ends the watching
    return;
  }
  // A terminal editor receives the terminal's Ctrl+C itself; it is not ours.
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  platform::clearInterrupt();
}

void ControlPad::deleteFile() {
  if (path_.empty()) return;
  platform::deleteFile(path_);
  path_.clear();
}

}  // namespace corekit
