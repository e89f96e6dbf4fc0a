#pragma once
// The console taken over by a live view: keys one by one without echo, the view drawn
// from the top of a screen of its own, and everything left as it was when it ends (also
// after SIGTERM, SIGHUP or a change of the window's size).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class KeyKind { None, Up, Down, Text, Escape, Interrupt, Resize };
struct KeyPress {
  KeyKind kind = KeyKind::None;
  char32_t text = 0;  // the character of a Text key
};

// Whether standard input and output are both a console that a live view can take over.
bool canTakeOverConsole();

class FullScreen {
 public:
  // Takes the console over; throws failures::IOError when it cannot.
  FullScreen();
  // Gives the console back as it was found.
  ~FullScreen();
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;

  // Waits up to `most` for a key or a change of size; None when the time is up or a stop
  // request (stoprequest.h) came meanwhile.
  KeyPress nextKey(std::chrono::milliseconds most);
  // The console's size now.
  int rows() const;
  int columns() const;
  // Shows these lines from the top, each no wider than the console (as code points), the
  // rest of the screen blank.
  void draw(const std::vector<std::string>& lines);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
