// The console on POSIX systems: libedit line editing when stdin is a terminal and the
// library can be loaded (it is, on the first such line), plain line reading otherwise;
// Ctrl+C through a SIGINT handler that only sets a flag.
#include <langinfo.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

// libedit's readline.h needs stdio.h first.
#include <editline/readline.h>

#include "platform/console.h"
#include "platform/dynlib.h"

namespace platform {
namespace {

volatile sig_atomic_t interruptFlag = 0;
std::vector<std::string> completionWords;

// The readline interface of libedit used here: functions, then variables, by their names.
// clang-format off
#define ONDIX_EDIT_SYMBOLS(X)                                                                    \
  X(readline) X(rl_initialize) X(add_history) X(rl_completion_matches)                           \
  X(rl_readline_name) X(rl_line_buffer) X(rl_attempted_completion_function)                      \
  X(rl_attempted_completion_over) X(rl_completion_append_character)
// clang-format on

struct EditApi {
#define ONDIX_EDIT_MEMBER(name) decltype(&::name) name = nullptr;
  ONDIX_EDIT_SYMBOLS(ONDIX_EDIT_MEMBER)
#undef ONDIX_EDIT_MEMBER
};

std::optional<EditApi> loadEditApi() {
  void* library = openLibrary("libedit.so.2");
  if (!library) return std::nullopt;
  EditApi api;
#define ONDIX_EDIT_BIND(name) \
  if (!bindSymbol(library, #name, api.name)) return std::nullopt;
  ONDIX_EDIT_SYMBOLS(ONDIX_EDIT_BIND)
#undef ONDIX_EDIT_BIND
  return api;
}

const EditApi* editor = nullptr;  // set once the library is loaded and set up

extern "C" void onInterrupt(int) { interruptFlag = 1; }

void installInterruptHandler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  // Restarted system calls: a Ctrl+C only marks the interrupt, and the code that polls
  // for it decides what stops. libedit installs its own handler while it reads a line.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

// Completion offers the command words that begin with the typed text, letter case ignored.
char* nextCompletion(const char* text, int state) {
  static size_t index;
  if (state == 0) index = 0;
  size_t len = std::strlen(text);
  while (index < completionWords.size()) {
    const std::string& w = completionWords[index++];
    if (w.size() >= len && strncasecmp(w.c_str(), text, len) == 0) return strdup(w.c_str());
  }
  return nullptr;
}

char** completeLine(const char* text, int start, int) {
  *editor->rl_attempted_completion_over = 1;  // never fall back to file names
  const char* line = *editor->rl_line_buffer;
  std::string before(line, std::min<size_t>(start, std::strlen(line)));
  if (before.find_first_not_of(" \t") != std::string::npos) return nullptr;
  return editor->rl_completion_matches(text, nextCompletion);
}

// libedit reads multibyte input by the LC_CTYPE locale; without a UTF-8 one, non-ASCII
// text typed at the prompt would be mangled.
void ensureUtf8Ctype() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0)) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

// Loads and sets up the line editor on first use; false when the library is missing.
bool prepareEditor() {
  static const std::optional<EditApi> api = loadEditApi();
  if (editor) return true;
  if (!api) return false;
  editor = &*api;
  ensureUtf8Ctype();
  *editor->rl_readline_name = "ondix";
  editor->rl_initialize();
  *editor->rl_attempted_completion_function = completeLine;
  *editor->rl_completion_append_character = ' ';
  return true;
}

ConsoleLine readEdited(const std::string& prompt) {
  std::cout.flush();
  ConsoleLine result;
  char* line = editor->readline(prompt.c_str());
  if (interruptFlag) {
    interruptFlag = 0;
    std::free(line);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    result.status = LineStatus::Interrupted;
    return result;
  }
  if (!line) {
    result.status = LineStatus::EndOfInput;
    return result;
  }
  result.text = line;
  std::free(line);
  if (result.text.find_first_not_of(" \t") != std::string::npos)
    editor->add_history(result.text.c_str());
  return result;
}

ConsoleLine readPlain(const std::string& prompt) {
  std::cout << prompt << std::flush;
  ConsoleLine result;
  if (!std::getline(std::cin, result.text)) {
    std::cin.clear();
    result.text.clear();
    result.status = interruptFlag ? LineStatus::Interrupted : LineStatus::EndOfInput;
    interruptFlag = 0;
    return result;
  }
  if (!result.text.empty() && result.text.back() == '\r') result.text.pop_back();
  return result;
}

}  // namespace

void initConsole() { installInterruptHandler(); }

ConsoleLine readConsoleLine(const std::string& prompt) {
  interruptFlag = 0;  // a Ctrl+C from before the reading began belonged to something else
  return stdinIsConsole() && prepareEditor() ? readEdited(prompt) : readPlain(prompt);
}

void setCompletionWords(const std::vector<std::string>& words) {
  completionWords = words;
  std::sort(completionWords.begin(), completionWords.end());
}

int consoleWidth() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 0;
}

bool setConsoleTitle(const std::string& title) {
  if (!::isatty(STDOUT_FILENO)) return false;
  std::cout << "\x1b]0;" << title << "\x07" << std::flush;
  return true;
}

int clearScreen() {
  // Home, erase the screen, erase the scroll-back; only a terminal gets the sequence.
  if (::isatty(STDOUT_FILENO)) std::cout << "\x1b[H\x1b[2J\x1b[3J" << std::flush;
  return 0;
}

bool interruptPending() { return interruptFlag != 0; }

void clearInterrupt() { interruptFlag = 0; }

bool stdinIsConsole() { return ::isatty(STDIN_FILENO) != 0; }

}  // namespace platform
