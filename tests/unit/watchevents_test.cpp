// What watch writes and holds besides its loop: each event as one clean line, the lock
// that keeps a second watcher of a file away, and its view of the loaded repeaters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/repeatershell.h"
#include "corekit/conf.h"
#include "corekit/errors.h"
#include "fakes.h"
#include "platform/process.h"
#include "platform/system.h"
#include "watch/eventline.h"
#include "watch/systemworld.h"
#include "watch/watchlock.h"

namespace {

using ondix::watch::eventLine;
using ondix::watch::WatchLock;

TEST(EventLine, OneLineWithoutControlCharacters) {
  struct Case {
    std::string text, line;
  };
  const Case cases[] = {
      {"launched desk", "launched desk"},
      // SoX's failure text over two lines, as it wraps its own messages.
      {"backing off r3: sox FAIL formats: can't open input file `x':\nNo such file or "
       "directory, next try in 1 s",
       "backing off r3: sox FAIL formats: can't open input file `x': No such file or "
       "directory, next try in 1 s"},
      {"a\r\nb\tc  \t d", "a b c d"},
      {"  \n ends trimmed \r\n", "ends trimmed"},
      // Colours and a progress line's carriage return; a bell and a delete.
      {"\x1b[31msox WARN\x1b[0m dither:\rIn:0.00%\a\x7f done", "sox WARN dither: In:0.00% done"},
      {"\x1b"
       "7saved\x1b",
       "saved"},
      {"Gerät é 日本", "Gerät é 日本"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(eventLine(c.text), c.line) << c.text;
}

TEST(WatchLock, ASecondWatcherOfTheSameFileIsRefusedWithTheFirstOnesProcessId) {
  fakes::TempFolder dir;
  const std::string folder = platform::fromPath(dir.path());
  const std::string rooms = "/home/u/rooms.txt";
  {
    WatchLock first(folder, rooms);
    try {
      WatchLock second(folder, rooms);
      FAIL() << "a second lock of the same file was taken";
    } catch (const corekit::CommandError& e) {
      EXPECT_EQ(std::string(e.what()), rooms + " is watched already, by process " +
                                           std::to_string(platform::currentProcessId()));
    }
    WatchLock other(folder, "/home/u/other rooms.txt");  // another file is no conflict
  }
  WatchLock again(folder, rooms);  // the first one let go
}

// A repeater whose launch text no longer reads as its line is found by the handle it had:
// the whole handle, since a window, a module and a process may have the same number.
TEST(SystemWorld, FindsAndClosesARepeaterByItsWholeHandleNotItsNumber) {
  using ondix::RepeaterHandle;
  fakes::FakeRegistry f;
  fakes::ScriptedTerminal terminal;
  corekit::Conf conf;
  ondix::RepeaterShell cmd(conf);
  ondix::watch::SystemWorld world(cmd, "rooms.txt");
  const std::uint64_t n = 4242;
  const RepeaterHandle process{"process", n};
  f.addVac({.type = "MME", .name = "hall", .handle = RepeaterHandle{"window", n}});
  f.addSox({.name = "desk", .rawIn = "cable1.monitor", .rawOut = "sink2", .handle = process});
  world.refresh();
  const std::string line = "SoX cable1.monitor sink2 vol 0.5 :desk";  // its text has changed

  auto seen = world.find(line, process);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->handle, process);
  world.close(line, process);
  EXPECT_EQ(f.log, fakes::ActionLog{"close desk"});
  world.refresh();
  // The window with the same number is not the line's repeater.
  EXPECT_FALSE(world.find(line, process));
  EXPECT_FALSE(world.find(line, RepeaterHandle{"module", n}));
  EXPECT_THROW(world.close(line, process), corekit::ValueError);
  EXPECT_EQ(f.log, fakes::ActionLog{"close desk"});
}

}  // namespace
