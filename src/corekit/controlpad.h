#pragma once
// A control pad: a text whose significant lines each stand for one activity, shown in an
// outside editor through a private temporary file. Every save is compared with the text
// applied before, and the subclass is told which lines were removed and which added.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/tempfile.h"

namespace corekit {

enum class CleanUp { Basic, Full };

// How the editor shares the console: a windowed editor runs beside the program; a terminal
// editor holds the terminal until it ends (the program must not write to it meanwhile).
enum class EditorMode { Windowed, Terminal };

struct EditorCommand {
  std::string program;  // name (found on PATH) or path
  EditorMode mode = EditorMode::Windowed;
  std::vector<std::string> args = {};  // the words before the file's path
};

// Decodes a saved pad file: UTF-8 with or without BOM, UTF-16 with BOM; on Windows text
// that is not valid UTF-8 is read in the system's code page. Throws failures::ValueError
// naming the problem when it cannot be decoded.
std::string decodePadFile(std::string_view bytes);

class ControlPad {
 public:
  // How often the file is looked at while the editor runs.
  static constexpr int kPollMilliseconds = 500;

  // A pad whose last applied text is `initialText` (basic clean-up); no file, no editor
  // yet. Reconciliation without an editor (apply) uses the pad like this and calls update.
  explicit ControlPad(const std::string& initialText);
  // Ends the editor if still running and deletes the file, ignoring failures.
  virtual ~ControlPad();
  ControlPad(const ControlPad&) = delete;
  ControlPad& operator=(const ControlPad&) = delete;

  // Writes the initial text to a new private temporary file ending in ".txt", starts the
  // editor with its arguments and the file's path as the last one (no shell), records size and
  // time. When the editor cannot be started the file is deleted and the failure passes on.
  void open(const EditorCommand& editor);
  // Polls every 0.5 s until the editor ends, checks once more, deletes the file. A file
  // that has gone or cannot be read ends the watching with that failure; Ctrl+C ends it
  // with KeyboardInterrupt while a windowed editor runs (a terminal editor gets Ctrl+C
  // itself), and a stop request (platform::endRequested) ends it with ExitRequest of the
  // request's status; either way the destructor ends the editor. A terminal editor is awaited
  // before a failure passes on, so that nothing is written while it holds the terminal.
  void watchAndWait();
  bool changed();                   // size or time differs from the last recorded
  const std::string& text() const;  // the last applied text
  const std::string& path() const;  // the temporary file ("" before open)

  // Compares `txt` with the last applied text and processes the difference (removals,
  // then additions, duplicate-cancelling rule); on success `txt` becomes the last
  // applied text. Throws what the full clean-up throws; nothing is applied then.
  void update(const std::string& txt);
  // Basic: appends one LF. Full: the pad text format's significant lines joined by LF.
  virtual std::string cleanText(const std::string& text, CleanUp mode) const;
  // remove() for each removal, then add() for each addition; a failure of one call is
  // reported through reportFailure and the next follows. Ctrl+C (KeyboardInterrupt) and
  // an exit request are not failures of a line: they pass on.
  virtual void process(const std::vector<std::string>& removals,
                       const std::vector<std::string>& adds);
  virtual void remove(const std::string& line) = 0;
  virtual void add(const std::string& line) = 0;

 protected:
  // The owner's message output (the "Removing duplicate '<line>'" message).
  virtual void message(const std::string& text) = 0;
  // A failure the pad reports and goes on after (one line's action, one save's update,
  // an editor that ended abnormally): the base prints the failure's text on its own line
  // of the console's output. `e` is the caught exception.
  virtual void reportFailure(std::exception_ptr e);
  // The start of the temporary file's name (the rest is unique, then ".txt").
  virtual std::string fileNamePrefix() const { return "pad-"; }

 private:
  void checkForChanges();
  // The file's content once two reads a moment apart agree (a save being written is
  // waited for).
  std::string settledContent() const;
  std::optional<platform::FileStamp> lookAtFile() const;
  void sleepBetweenPolls(int milliseconds) const;
  void deleteFile();

  std::string initial_;
  std::string txt_;
  std::string path_;
  EditorMode mode_ = EditorMode::Windowed;
  std::unique_ptr<platform::StartedProgram> editor_;
  std::optional<platform::FileStamp> stamp_;  // empty until the first look
};

// The text of a caught failure, as the pad reports it.
std::string failureText(std::exception_ptr e);

}  // namespace corekit
