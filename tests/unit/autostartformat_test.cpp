// The registration texts of autostart: quoting of paths by each format's rules, the
// settings the task and the unit must carry, and reading the paths back.
#include "watch/autostartformat.h"

#include <gtest/gtest.h>

#include "failures/failures.h"
#include "platform/wincmdline.h"
#include "watch/watchcommand.h"

namespace {

using namespace ondix::watch;

// Undoes systemd's quoting of one double-quoted word (C escapes, "%%", "$$").
std::string systemdUnquote(const std::string& w) {
  EXPECT_TRUE(w.size() >= 2 && w.front() == '"' && w.back() == '"') << w;
  std::string out;
  for (size_t i = 1; i + 1 < w.size(); ++i) {
    char c = w[i];
    if (c == '\\') {
      c = w[++i];
    } else if (c == '%' || c == '$') {
      // Both signs must come doubled and one is kept: 100%% $$HOME reads back as 100% $HOME.
      EXPECT_EQ(w[i + 1], c) << w;
      ++i;
    } else {
      EXPECT_NE(c, '"') << "unescaped quote in " << w;
    }
    out += c;
  }
  return out;
}

// Undoes a desktop entry's string escapes, then its quoting of one argument.
std::string desktopUnquote(const std::string& w) {
  std::string value;
  // Two layers come off in turn, the entry's string escapes with the doubled percent signs first,
  // the quoting of the argument second. One backslash in a path is thus four in the entry: two are
  // left after this loop and one after the next.
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] == '\\') ++i;
    if (w[i] == '%') {
      EXPECT_EQ(w[i + 1], '%') << w;
      ++i;
    }
    value += w[i];
  }
  EXPECT_TRUE(value.size() >= 2 && value.front() == '"' && value.back() == '"') << value;
  std::string out;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\') {
      char next = value[++i];
      EXPECT_TRUE(next == '"' || next == '`' || next == '$' || next == '\\') << value;
    } else {
      // Between the quotes these three characters may stand only behind a backslash.
      EXPECT_TRUE(value[i] != '"' && value[i] != '`' && value[i] != '$') << value;
    }
    out += value[i];
  }
  return out;
}

const std::string kAwkwardPaths[] = {
    "/home/ann/rooms.txt",
    "/home/ann/My Rooms/desk list.txt",
    "/tmp/a\"b\"; rm -rf ~ \"c.txt",
    "/tmp/100% $HOME `id` \\x\\\\y.txt",
    "/tmp/it's here.txt",
    "C:\\Users\\Ann Lee\\rooms \"1\".txt",
};

// The newline in front keeps a key from matching the end of a longer one, and it means that a key
// on the very first line is not found. The 2 added to the key's length steps over that newline and
// the equals sign.
std::string valueOf(const std::string& text, const std::string& key) {
  size_t a = text.find("\n" + key + "=");
  EXPECT_NE(a, std::string::npos) << key;
  a += key.size() + 2;
  return text.substr(a, text.find('\n', a) - a);
}

// Splits "Q watch Q" where each Q is a double-quoted word with backslash escapes.
std::pair<std::string, std::string> twoQuoted(const std::string& exec) {
  size_t watch = std::string::npos;
  bool quoted = false;
  // A path may itself contain " watch ", so the word counts only outside quotes. Skipping the
  // character after a backslash keeps an escaped quote from switching the state.
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\') {
      ++i;
      continue;
    }
    if (exec[i] == '"') quoted = !quoted;
    if (!quoted && exec.compare(i, 7, " watch ") == 0) {
      watch = i;
      break;
    }
  }
  EXPECT_NE(watch, std::string::npos) << exec;
  return {exec.substr(0, watch), exec.substr(watch + 7)};
}

TEST(AutostartFormat, UnitExecStartKeepsEveryPathWhole) {
  for (const auto& path : kAwkwardPaths) {
    // The program's folder has a blank too, so both words depend on their quotes.
    Registration r{"/opt/ondix dir/ondix", path};
    std::string unit = systemdUnit(r);
    auto [program, file] = twoQuoted(valueOf(unit, "ExecStart"));
    EXPECT_EQ(systemdUnquote(program), r.program);
    EXPECT_EQ(systemdUnquote(file), path);
    // The text is also read back by the reader that belongs to the writer. The unquoting above is
    // independent of both, so it notices a mistake that those two share.
    auto back = readRegistration(unit);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->file, path);
    EXPECT_EQ(back->program, r.program);
  }
}

TEST(AutostartFormat, UnitStartsWithTheUserSessionAndComesBackAfterAFailure) {
  std::string unit = systemdUnit({"/usr/bin/ondix", "/home/ann/rooms.txt"});
  EXPECT_EQ(valueOf(unit, "WantedBy"), "default.target");
  // With on-failure systemd leaves the service stopped after a clean exit.
  EXPECT_EQ(valueOf(unit, "Restart"), "on-failure");
  // Stopping the service must not take the repeaters (its children's sessions) along.
  EXPECT_EQ(valueOf(unit, "KillMode"), "process");
}

TEST(AutostartFormat, DesktopExecKeepsEveryPathWhole) {
  for (const auto& path : kAwkwardPaths) {
    Registration r{"/usr/bin/ondix", path};
    std::string entry = desktopEntry(r);
    auto [program, file] = twoQuoted(valueOf(entry, "Exec"));
    EXPECT_EQ(desktopUnquote(program), r.program);
    EXPECT_EQ(desktopUnquote(file), path);
    EXPECT_EQ(readRegistration(entry)->file, path);
  }
}

TEST(AutostartFormat, TaskDefinitionCarriesTheSettingsAndQuotedPaths) {
  for (const auto& path : kAwkwardPaths) {
    if (path.find('"') != std::string::npos) continue;  // no Windows path holds '"'
    Registration r{"C:\\Program Files\\Ondix\\ondix.exe", path};
    // The ampersand in the account name shows that text is escaped for XML: the task must hold
    // &amp;amp; in its place. Among the settings, PT15S is a delay of 15 seconds and PT0S means no
    // time limit at all.
    std::string task = taskDefinition(r, "HOST\\ann & co");
    for (const char* setting :
         {"<Delay>PT15S</Delay>", "<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>",
          "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>",
          "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>",
          "<LogonType>InteractiveToken</LogonType>", "<UserId>HOST\\ann &amp; co</UserId>"})
      EXPECT_NE(task.find(setting), std::string::npos) << setting;
    auto back = readRegistration(task);
    ASSERT_TRUE(back) << task;
    EXPECT_EQ(back->program, r.program);
    EXPECT_EQ(back->file, path);
  }
}

// A line break would end the value early, and the rest of the first path would then stand in the
// unit as a setting of its own. All three writers throw instead of escaping such characters.
TEST(AutostartFormat, ControlCharactersInAPathAreRefused) {
  for (const char* path : {"/tmp/a\nExecStartPre=/bin/sh -c evil", "/tmp/a\rb", "/tmp/\tx"}) {
    Registration r{"/usr/bin/ondix", path};
    EXPECT_THROW(systemdUnit(r), failures::ValueError) << path;
    EXPECT_THROW(desktopEntry(r), failures::ValueError) << path;
    EXPECT_THROW(taskDefinition(r, "u"), failures::ValueError) << path;
  }
}

// Blanks around the argument go, but those inside stay even without quotes. Outer quotes are
// removed, and a backslash before a letter is kept while \" becomes a plain quote.
TEST(WatchCommand, PathArgumentTakesTheWordAsTheCommandLineHandsItOver) {
  struct Case {
    std::string args, path;
  };
  const Case cases[] = {
      {"  rooms.txt ", "rooms.txt"},
      {"/home/ann/My Rooms/list.txt", "/home/ann/My Rooms/list.txt"},
      {"\"/home/ann/My Rooms/list.txt\"", "/home/ann/My Rooms/list.txt"},
      {"\"C:\\Users\\Ann Lee\\rooms.txt\"", "C:\\Users\\Ann Lee\\rooms.txt"},
      {"/tmp/a\\\"b.txt", "/tmp/a\"b.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(ondix::watch::pathArgument(c.args), c.path) << c.args;
}

}  // namespace
