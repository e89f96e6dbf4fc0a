// The terminal taken over: termios without canonical mode, echo and signal keys, the
// alternate screen with the cursor hidden, SIGWINCH noted; all undone at the end.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "failures/failures.h"
#include "platform/console.h"
#include "platform/fullscreen.h"
#include "platform/stoprequest.h"
#include "platform/utf8.h"

namespace platform {

namespace {

volatile sig_atomic_t resized = 0;
extern "C" void onResize(int) { resized = 1; }

constexpr const char* kEnter = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
constexpr const char* kLeave = "\x1b[?25h\x1b[?1049l";

void writeAll(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

// Waits up to `ms` for input; true when there is some.
bool inputWithin(int ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0 && (p.revents & (POLLIN | POLLHUP));
}

}  // namespace

bool canTakeOverConsole() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

struct FullScreen::State {
  termios before{};
  struct sigaction resizeBefore {};
  std::string pending;  // bytes read and not yet made keys
};

FullScreen::FullScreen() : state_(std::make_unique<State>()) {
  if (::tcgetattr(STDIN_FILENO, &state_->before) != 0)
    throw failures::IOError("The terminal cannot be taken over: " +
                            std::string(std::strerror(errno)));
  termios raw = state_->before;
  raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  resized = 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onResize;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, &state_->resizeBefore);
  writeAll(kEnter);
}

FullScreen::~FullScreen() {
  writeAll(kLeave);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &state_->before);
  sigaction(SIGWINCH, &state_->resizeBefore, nullptr);
}

KeyPress FullScreen::nextKey(std::chrono::milliseconds most) {
  auto deadline = std::chrono::steady_clock::now() + most;
  for (;;) {
    if (resized) {
      resized = 0;
      return {KeyKind::Resize};
    }
    if (!state_->pending.empty()) break;
    if (endRequested()) return {};
    if (interruptPending()) return {KeyKind::Interrupt};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    if (!inputWithin(static_cast<int>(left.count()))) continue;
    char bytes[64];
    ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n == 0) return {KeyKind::Escape};  // the terminal went away: end the view
    if (n > 0) state_->pending.append(bytes, static_cast<size_t>(n));
  }
  std::string& in = state_->pending;
  if (in[0] == '\x1b') {
    // An arrow comes as ESC [ A (or ESC O A) in one go; a lone ESC is the Escape key.
    if (in.size() == 1 && inputWithin(50)) {
      char bytes[16];
      ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (n > 0) in.append(bytes, static_cast<size_t>(n));
    }
    if (in.size() >= 2 && (in[1] == '[' || in[1] == 'O')) {
      // Parameter bytes, then the final byte that names the key.
      size_t end = 2;
      while (end < in.size() && !(in[end] >= '@' && in[end] <= '~')) ++end;
      const char final = end < in.size() ? in[end] : '\0';
      in.erase(0, std::min(end + 1, in.size()));
      if (final == 'A') return {KeyKind::Up};
      if (final == 'B') return {KeyKind::Down};
      return {KeyKind::Text, 0};  // another key of no use here
    }
    in.erase(0, 1);
    return {KeyKind::Escape};
  }
  if (in[0] == '\x03') {
    in.erase(0, 1);
    return {KeyKind::Interrupt};
  }
  char32_t cp = 0;
  size_t length = utf8SequenceAt(in, 0, cp);
  if (length == 0) {
    cp = static_cast<unsigned char>(in[0]);
    length = 1;
  }
  in.erase(0, length);
  return {KeyKind::Text, cp};
}

int FullScreen::rows() const {
  winsize w{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_row > 0) return w.ws_row;
  return 24;
}

int FullScreen::columns() const {
  winsize w{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) return w.ws_col;
  return 80;
}

void FullScreen::draw(const std::vector<std::string>& lines) {
  std::string frame = "\x1b[H";
  int shown = std::min(static_cast<int>(lines.size()), rows());
  for (int k = 0; k < shown; ++k) {
    if (k) frame += "\r\n";
    frame += lines[k];
    frame += "\x1b[K";
  }
  frame += "\x1b[J";
  writeAll(frame);
}

}  // namespace platform
