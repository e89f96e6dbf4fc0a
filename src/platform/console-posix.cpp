// The console on POSIX systems: libedit line editing when stdin is a terminal, plain
// line reading otherwise; Ctrl+C through a SIGINT handler that only sets a flag.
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

// libedit's readline.h needs stdio.h first.
#include <editline/readline.h>

#include "platform/console.h"

namespace platform {
namespace {

volatile sig_atomic_t interruptFlag = 0;
std::vector<std::string> completionWords;
bool editorReady = false;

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
  rl_attempted_completion_over = 1;  // never fall back to file names
  std::string before(rl_line_buffer, std::min<size_t>(start, std::strlen(rl_line_buffer)));
  if (before.find_first_not_of(" \t") != std::string::npos) return nullptr;
  return rl_completion_matches(text, nextCompletion);
}

// libedit reads multibyte input by the LC_CTYPE locale; without a UTF-8 one, non-ASCII
// text typed at the prompt would be mangled.
void ensureUtf8Ctype() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0)) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

void prepareEditor() {
  if (editorReady) return;
  editorReady = true;
  ensureUtf8Ctype();
  rl_readline_name = "ondix";
  rl_initialize();
  rl_attempted_completion_function = completeLine;
  rl_completion_append_character = ' ';
}

ConsoleLine readEdited(const std::string& prompt) {
  prepareEditor();
  std::cout.flush();
  ConsoleLine result;
  char* line = readline(prompt.c_str());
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
  if (result.text.find_first_not_of(" \t") != std::string::npos) add_history(result.text.c_str());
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
  return stdinIsConsole() ? readEdited(prompt) : readPlain(prompt);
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
