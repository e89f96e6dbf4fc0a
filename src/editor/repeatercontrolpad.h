#pragma once
// The control pad for repeaters: every loaded repeater as one line, and every applied
// change of the lines turned into starts, stops, closes and launches.
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "corekit/controlpad.h"
#include "editor/applytext.h"
#include "editor/repeaterlines.h"
#include "repeaters/repeater.h"

namespace ondix {

class RepeaterShell;

class RepeaterControlPad : public corekit::ControlPad {
 public:
  // The two comment lines every editor text begins with, each ending in LF.
  static const char* const headerText;

  // A pad whose last applied text holds `repeaters` (buildText); no editor is open yet.
  // With ApplyMode::DryRun every action is announced and none is done. Launches ask the
  // user to choose among matching devices only where `questions` allows it.
  RepeaterControlPad(RepeaterShell& cmd, const std::vector<RepeaterPtr>& repeaters,
                     ApplyMode mode = ApplyMode::Act, Questions questions = Questions::Never);

  // The editor text: the header, an empty line, one line per repeater in list order, an
  // empty line. Throws what a repeater's launch text throws.
  static std::string buildText(const std::vector<RepeaterPtr>& repeaters);

  // The pad's clean-up. The basic one (a new text) leaves out each line longer than 64 KiB
  // before it reads any, and each line that names a repeater an earlier line names, saying
  // so with the line numbers and counting each as failed; the full one also brings each
  // line into its one written form.
  std::string cleanText(const std::string& text, corekit::CleanUp mode) const override;
  // In one turn of the repeaters' changes (RepeaterTurn) and with one device list a
  // direction: pairs stop and start requests ("!" put in front of a line or taken away)
  // and handles them first; then launches the added lines that share no name and no
  // device with a removed line, closes the removed lines together (all asked to end, then
  // all awaited), and launches the other added lines. Each group of launches is started
  // together and confirmed after one shared wait (see LaunchBatch); a line naming a
  // repeater that stays loaded is not launched. A failure of one line is reported and
  // counted, and the other lines are still handled; Ctrl+C passes on.
  void process(const std::vector<std::string>& removals,
               const std::vector<std::string>& adds) override;
  void remove(const std::string& line) override;
  void add(const std::string& line) override;

  // The actions done and failed since the pad was made.
  const ApplyResult& result() const { return result_; }

 protected:
  void message(const std::string& text) override;
  void reportFailure(std::exception_ptr e) override;
  std::string fileNamePrefix() const override { return "ondix-repeaters-"; }

 private:
  void closeLines(const std::vector<std::string>& lines);
  void launchLines(const std::vector<std::string>& lines);
  // Counts and reports a failure found after the line's announcement: "<what>: <why>".
  void lineFailed(const std::string& what, std::exception_ptr e);
  std::string withoutLongLines(const std::string& text) const;
  std::string withoutRepeatedNames(const std::string& text) const;
  // Throws CommandError when the line names a repeater that is loaded (and not closed).
  void checkNameFree(const std::string& line) const;
  void start(const std::string& line);
  void stop(const std::string& line);
  // The repeater of `line` among those loaded while this save is applied; ValueError
  // "No repeaters matched '<line>'" when there is none.
  RepeaterPtr repeaterOfLine(const std::string& line) const;
  // One update message, after the save's heading when it is the first.
  void updateMessage(const std::string& text);

  RepeaterShell& cmd_;
  ApplyMode mode_;
  Questions questions_;
  bool notified_ = false;
  std::vector<RepeaterPtr> repeaters_;
  mutable ApplyResult result_;  // a refused line counts as failed in the clean-up
};

// The text as it is when short, else its two ends around a note of how many characters
// are left out, so that a message never repeats a huge line.
std::string shortenedText(const std::string& text);

// The local time in the C library's asctime form without its line end, always in
// English: "Tue Dec 15 09:05:03 2026" (the day padded with a blank).
std::string asctimeText(std::time_t when);

}  // namespace ondix
