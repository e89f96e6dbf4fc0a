/*
 * Checks the quoting and splitting of Windows command lines from both directions. Fixed tables pin
 * the exact text for single arguments and the exact words for whole lines, then a round trip joins
 * a program and its words and splits them again. On Windows the splitter is also compared with the
 * system's CommandLineToArgvW, so the expected words do not rest on the tables alone.
 */
#include "platform/wincmdline.h"

#include <gtest/gtest.h>

#include "corekit/errors.h"

using platform::joinWindowsCommandLine;
using platform::quoteWindowsArg;
using platform::quoteWindowsProgram;
using platform::splitWindowsCommandLine;
using Words = std::vector<std::string>;

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* arg;
    // Backslashes double only in front of a quote or at the end of a quoted argument. In a\"b the
    // one backslash becomes two and the quote adds its own escape, giving three; in a\\b c both
    // stay as they are. An undoubled final backslash would escape the closing quote. An empty
    // argument needs a bare pair of quotes, or it would vanish from the line.
    const char* quoted;
  } cases[] = {
      {"vol", "vol"},
      {R"(C:\rec\take.wav)", R"(C:\rec\take.wav)"},
      {"", R"("")"},
      {"Mic In (Example Card)", R"x("Mic In (Example Card)")x"},
      {"a\tb", "\"a\tb\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(C:\My Folder\)", R"("C:\My Folder\\")"},
      {R"(C:\My Folder\\)", R"("C:\My Folder\\\\")"},
      {R"(a\\b c)", R"("a\\b c")"},
      {"--comment=Ondix|Desk|3|7| vol 2", R"("--comment=Ondix|Desk|3|7| vol 2")"},
      {"Lautsprecher (Gerät)", R"x("Lautsprecher (Gerät)")x"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteWindowsArg(c.arg), c.quoted) << c.arg;
}

TEST(WindowsCommandLine, SplitsLikeCommandLineToArgvW) {
  struct Case {
    const char* line;
    // After the program name, 2n backslashes before a quote give n backslashes and the quote
    // delimits; 2n+1 give n and a literal quote. So a\\"b c" yields a\b c, while a\\\"b yields
    // a\"b. Inside quotes, a doubled quote stands for one literal quote.
    Words words;
  } cases[] = {
      {"", {}},
      {"prog", {"prog"}},
      {"prog   ", {"prog"}},
      {R"("C:\Program Files\sox\sox.exe" -q)", {R"(C:\Program Files\sox\sox.exe)", "-q"}},
      // The program name keeps backslashes and quotes; unquoted it ends at white space,
      // quoted at the next quote.
      {R"(C:\a\"b c)", {R"(C:\a\"b)", "c"}},
      {R"("a b"c d)", {"a b", "c", "d"}},
      {R"("unclosed program)", {"unclosed program"}},
      {"p  a \t b", {"p", "a", "b"}},
      {R"(p C:\rec\take.wav)", {"p", R"(C:\rec\take.wav)"}},
      {R"(p "a b" c)", {"p", "a b", "c"}},
      {R"(p a"b c"d)", {"p", "ab cd"}},
      {R"(p a\\\"b)", {"p", R"(a\"b)"}},
      {R"(p a\\"b c")", {"p", R"(a\b c)"}},
      {R"(p a\\\\"b")", {"p", R"(a\\b)"}},
      {R"(p "C:\My Folder\\")", {"p", R"(C:\My Folder\)"}},
      {R"(p \\server\share)", {"p", R"(\\server\share)"}},
      {R"(p "")", {"p", ""}},
      {R"(p "" "")", {"p", "", ""}},
      {R"(p "a""b")", {"p", R"(a"b)"}},
      {R"(p """a")", {"p", R"("a)"}},
      {R"(p """")", {"p", R"(")"}},
      {R"(p a"")", {"p", "a"}},
      {R"(p "a b)", {"p", "a b"}},
      {R"(p a\)", {"p", R"(a\)"}},
      {"p a\nb", {"p", "a\nb"}},
      {R"x("C:\Tools\sox\sox.exe" -q -t waveaudio "Mic In (Example Card)" )x"
       R"x("--comment=Ondix|Desk|3|7| vol 2" -t waveaudio "Speakers (Example Card)" vol 2)x",
       {R"(C:\Tools\sox\sox.exe)", "-q", "-t", "waveaudio", "Mic In (Example Card)",
        "--comment=Ondix|Desk|3|7| vol 2", "-t", "waveaudio", "Speakers (Example Card)", "vol",
        "2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitWindowsCommandLine(c.line), c.words) << c.line;
}

TEST(WindowsCommandLine, JoinedWordsSplitBackUnchanged) {
  const Words words[] = {
      {},
      {"-q", "-t", "waveaudio", "Mic In (Example Card)", "--comment=Ondix||3|7|"},
      {"", "\"", "\\", "\\\"", "a\\", "a b\\", "a\\\\ b", "\"\"", "\"\"\"", "x\"\"y", "é ü"},
      {"trailing\\\\", "\\\\server\\share\\", "tab\there", "new\nline"},
  };
  const std::string program = R"(C:\Program Files (x86)\sox-14.4.2\sox.exe)";
  // The empty list covers a line holding just the program.
  for (const auto& w : words) {
    Words expected = {program};
    expected.insert(expected.end(), w.begin(), w.end());
    EXPECT_EQ(splitWindowsCommandLine(joinWindowsCommandLine(program, w)), expected);
  }
}

TEST(WindowsCommandLine, ProgramNameIsAlwaysQuotedAndCannotHoldAQuote) {
  EXPECT_EQ(quoteWindowsProgram(R"(C:\sox\sox.exe)"), R"("C:\sox\sox.exe")");
  // The program name has no escape for a quote: a quoted name ends at the next one, so this path
  // would be cut to C:\a.
  EXPECT_THROW(quoteWindowsProgram(R"(C:\a"b\sox.exe)"), corekit::ValueError);
}

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it builds on:
#include <shellapi.h>

#include "platform/utf16.h"

// The system's own splitter agrees with ours on the tricky cases.
TEST(WindowsCommandLine, AgreesWithCommandLineToArgvW) {
  // The empty line is left out because CommandLineToArgvW answers it with the path of the running
  // executable, where the table above expects no words.
  const char* lines[] = {
      "prog",
      R"x("C:\Program Files\sox\sox.exe" -q -t waveaudio "Mic In (Example Card)")x",
      R"(C:\a\"b c)",
      R"("a b"c d)",
      R"(p a"b c"d)",
      R"(p a\\\"b)",
      R"(p a\\"b c")",
      R"(p a\\\\"b")",
      R"(p "C:\My Folder\\")",
      R"(p \\server\share)",
      R"(p "" "")",
      R"(p "a""b")",
      R"(p """a")",
      R"(p """")",
      R"(p """""")",
      R"(p a"")",
      R"(p "a b)",
      R"(p a\)",
      "p \t a \t",
      R"(p "--comment=Ondix|Desk|3|7| vol 2" é)",
  };
  for (const char* line : lines) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(platform::toWide(line).c_str(), &count);
    // ASSERT rather than EXPECT, since the loop below would read through a null argv.
    ASSERT_NE(argv, nullptr) << line;
    Words system;
    for (int i = 0; i < count; ++i) system.push_back(platform::fromWide(argv[i]));
    // The pointers and their strings share one block, so this single call releases them all, and
    // the words must be converted before it.
    LocalFree(argv);
    EXPECT_EQ(splitWindowsCommandLine(line), system) << line;
  }
}
#endif
