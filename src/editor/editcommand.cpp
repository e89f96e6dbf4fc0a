/*
 * Carries out the edit and apply commands, which both change the loaded repeaters through a
 * RepeaterControlPad. do_edit opens the pad in an editor and stays until watchAndWait returns.
 * do_apply parses its arguments, reads the whole text from a file or standard input and passes it
 * to applyText, which updates a pad once without an editor. Its counts of done and failed actions
 * become a message and, outside an interactive shell, an exit status.
 */
#include "editor/editcommand.h"

#include <iostream>
#include <iterator>
#include <optional>

#include "commands/repeatershell.h"
#include "corekit/argsplit.h"
#include "corekit/errors.h"
#include "corekit/heldoutput.h"
#include "corekit/message.h"
#include "editor/applytext.h"
#include "editor/editorchoice.h"
#include "editor/repeatercontrolpad.h"
#include "platform/console.h"
#include "platform/filecontent.h"
#include "platform/stoprequest.h"
#include "repeaters/repeater.h"

namespace ondix {

std::string editHelp() {
  std::string stops;
  // Each registered kind supplies its own line on stopping, so a new kind shows up in this help
  // without a change here. That is why the text is built on each call.
  for (const auto& kind : repeaterRegistry().kinds()) stops += "\t" + kind->stopHelp() + "\n";
  return "Edit all loaded repeaters in an editor (a Notepad window unless set otherwise) and "
         "apply updates on every save.\n"
         "Ondix is suspended until the editor is closed.\n"
         "Comment lines (beginning with ; or #) and blank lines are ignored, and so are blanks and "
         "tabs at both ends of a line; between words any run of them counts as one blank.\n"
         "Changing a line modifies its repeater (a device, a buffer length, a SoX effect).\n"
         "Putting a ! in front of a line or taking it away stops or starts its repeater:\n" +
         stops +
         "Adding a colon and a name at the end of a line saves the repeater under that name, as at "
         "the prompt (the editor shows names in front: \"name: rest\"; either order may be "
         "typed).\n"
         "Deleting or commenting out a line closes its repeater; adding or uncommenting a line "
         "launches one.\n"
         "Saving (Ctrl+S) applies the updates; closing the window (Alt+F4) returns to the prompt.\n"
         "On each save the stop and start requests are handled first, then added repeaters that "
         "share no name and no device with a removed one are launched, then removed repeaters and "
         "the old versions of changed ones are closed (together), then the other added repeaters "
         "and the new versions of changed ones are launched (each group all started, then checked "
         "together). A save waits while another Ondix changes repeaters. Launches from the editor "
         "add no default options: each line is the whole set.\n"
         "The editor: editor in section [Global] of the user file; on Windows notepad.exe by "
         "default (wordpad opens write.exe, .exe is added to a name without extension); elsewhere "
         "by default $VISUAL, else $EDITOR, else nano or vi.\n"
         "editorTerminal in [Global] tells whether the editor runs in Ondix's own terminal: yes "
         "(the default except on Windows) for nano, vi and the like, no (the default on Windows) "
         "for an editor with a window of its own. With a terminal editor Ondix writes nothing "
         "while it runs and shows each save's updates when it ends.\n"
         "A launch that would need a choice among several matching devices fails with a message "
         "instead of asking, except with an editor window while Ondix runs at a console.\n"
         "See also apply, which applies a file of such lines at once.";
}

// The exit statuses promised here are produced in do_apply and the refusal to ask comes from
// applyText, so the text has to change along with them.
const char* const kApplyHelp =
    "Make the loaded repeaters match a file of repeater lines at once, as one save in the "
    "editor would (see help edit).\n"
    "apply [--dry-run] <file>\n"
    "apply [--dry-run] -\n"
    "\tReads the lines from the file, or with - from standard input.\n"
    "\tLines of loaded repeaters that the file lacks are closed, new lines are launched, and "
    "lines with a leading ! are stopped (a new one is launched, then stopped).\n"
    "\tWith --dry-run, shows what would be done and does nothing.\n"
    "\tNever asks a question: a launch that would need a choice among devices fails.\n"
    "Run as one command (ondix apply setup.txt), the exit status is 0 when every line was "
    "applied and 1 when any failed; the other lines are still applied.\n"
    "Example: a file setup.txt with the lines\n"
    "\tdesk: SoX -d speakers\n"
    "\t!night: MME l1 mapper\n"
    "then ondix apply setup.txt launches what is missing, closes every loaded repeater not in "
    "the file and leaves night stopped; ondix apply --dry-run setup.txt shows the steps first. "
    "The lines of the repeaters loaded now are the lines edit shows.";

namespace {

// The options and the file of the apply command.
struct ApplyArgs {
  // Changes are made unless --dry-run is given.
  ApplyMode mode = ApplyMode::Act;
  std::string file;
};

// The option may stand before or after the file, and giving it twice does no harm. A file whose
// name begins with "-" can be reached as "./-name".
ApplyArgs parseApplyArgs(const std::string& args) {
  ApplyArgs parsed;
  std::optional<std::string> file;
  for (const std::string& word : corekit::splitArgs(args)) {
    if (word == "--dry-run") {
      // Has to be tested before the next branch, which rejects every other word of two or more
      // characters that starts with "-".
      parsed.mode = ApplyMode::DryRun;
    } else if (word.size() > 1 && word.front() == '-') {
      // The length test lets a lone "-" through as the name for standard input, and also keeps
      // front() from being called on an empty word.
      throw corekit::CommandError("Unknown option " + word + ": apply [--dry-run] <file>|-");
    } else if (file) {
      throw corekit::CommandError("apply takes one file: apply [--dry-run] <file>|-");
    } else {
      file = word;
    }
  }
  if (!file) throw corekit::CommandError("apply needs a file: apply [--dry-run] <file>|-");
  parsed.file = *file;
  return parsed;
}

// Both sources end in the same decodePadFile step, so a piped text is treated just like a file.
std::string readApplyInput(const std::string& file) {
  std::string bytes;
  if (file == "-") {
    // Reads until the input ends, so at a terminal the command waits for the end-of-file key.
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) throw corekit::IOError("Unable to read standard input");
    // Leaves no state flag set that would make later reads from std::cin fail.
    std::cin.clear();
  } else {
    bytes = platform::readFileContent(file);
  }
  return corekit::decodePadFile(bytes);
}

// Arguments and input are dealt with before applyText runs, so a wrong option or an unreadable
// file throws with every repeater untouched. It also means that the turn applyText takes is not
// held while standard input is still being typed.
ApplyResult runApply(RepeaterShell& cmd, const std::string& args) {
  ApplyArgs parsed = parseApplyArgs(args);
  std::string text = readApplyInput(parsed.file);
  ApplyResult result = applyText(cmd, text, parsed.mode);
  // Full success prints no summary here. With 3 applied and 1 failed the message is "1 of 4
  // changes failed".
  if (result.applied == 0 && result.failed == 0)
    corekit::msgText("Nothing to change");
  else if (result.failed > 0)
    corekit::msgText(std::to_string(result.failed) + " of " +
                     std::to_string(result.applied + result.failed) + " changes failed");
  return result;
}

}  // namespace

// Arguments to edit are ignored. The editor is chosen and checked before the pad exists, so a
// refusal leaves nothing to undo.
corekit::CommandResult do_edit(RepeaterShell& cmd, const std::string&) {
  std::vector<RepeaterPtr> repeaters = Repeater::findAll();
  corekit::EditorCommand editor = chooseEditor();
  bool terminalEditor = editor.mode == corekit::EditorMode::Terminal;
  // Serves two decisions: whether a terminal editor can run at all, and whether a launch may ask a
  // question.
  bool atConsole = platform::stdinIsConsole();
  if (terminalEditor && !atConsole)
    throw corekit::CommandError("The editor " + editor.program +
                                " runs in the terminal, and Ondix's input is no terminal; set "
                                "editorTerminal = no in [Global] for an editor with a window "
                                "of its own");
  // A launch asks only while the user sits at the console beside an editor window.
  Questions questions = !terminalEditor && atConsole ? Questions::Allowed : Questions::Never;
  // SIGTERM and SIGHUP end the program through the pad, which ends the editor and deletes
  // its file first, as Ctrl+C does.
  platform::StopRequestScope stops;
  // Declared after the stop scope and therefore destroyed before it, so the scope is still in
  // force while the pad is torn down.
  RepeaterControlPad pad(cmd, repeaters, ApplyMode::Act, questions);
  // Has to come before the output is held, or a user of a terminal editor would see it only
  // afterwards.
  corekit::msgText("Editing repeaters, close editor to resume Ondix... ");
  std::optional<corekit::HeldOutput> held;
  // Our own messages would otherwise be written across the editor's screen. Declared after the
  // pad, it is destroyed first.
  if (terminalEditor) held.emplace();
  pad.open(editor);
  pad.watchAndWait();
  return {};
}

corekit::CommandResult do_apply(RepeaterShell& cmd, const std::string& args) {
  if (cmd.interactive()) {
    // At the prompt the counts are dropped, as runApply has already reported them, and exceptions
    // go on to the caller.
    runApply(cmd, args);
    return {};
  }
  // One command: the exit status tells whether everything was applied.
  try {
    // A run with nothing to change also gives 0.
    return runApply(cmd, args).failed > 0 ? 1 : 0;
  } catch (const corekit::KeyboardInterrupt&) {
    // An interrupt and an exit request must get past the catch-all below, which would turn them
    // into an ordinary failure with status 1.
    throw;
  } catch (const corekit::ExitRequest&) {
    throw;
  } catch (...) {
    // Wrong arguments, unreadable input and errors out of applyText end here: reported once, then
    // status 1.
    cmd.reportFailure(std::current_exception(), __FILE__, __LINE__);
    return 1;
  }
}

}  // namespace ondix
