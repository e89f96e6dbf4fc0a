// The command interpreter driven through a stream terminal: dispatch, prefix matching,
// help, one-command exit statuses, failures, the alias command and the escape command.
#include "corekit/commandshell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "corekit/conf.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "corekit/message.h"
#include "corekit/scriptcommand.h"
#include "corekit/terminal.h"
#include "ondixcmd.h"

namespace {

namespace fs = std::filesystem;
using corekit::CommandResult;
using corekit::CommandShell;

// A program folder in a temporary place, in portable use (the user file beside the
// executable), with an interpreter reading and writing through stream buffers.
class ShellTest : public ::testing::Test {
 protected:
  // The files are written before conf.init, which reads them, and the shell is built from a conf
  // that is already filled. No file stands at the path given for the executable; its folder and
  // name are enough to find ondix_defaults.ini and ondix.ini.
  void SetUp() override {
    // The last failure is kept for the whole run; earlier tests in this process record some.
    corekit::forgetLastFailure();
    std::random_device rd;
    dir = fs::temp_directory_path() / ("ondix-shell-" + std::to_string(rd()));
    fs::create_directories(dir);
    writeFile("ondix_defaults.ini", "[Aliases]\ndflt = print from defaults\n");
    writeFile("ondix.ini", "");
    conf.init({(dir / "ondix").string(), ""});
    conf.name = "Ondix";
    conf.version = "471";
    cmd = std::make_unique<CommandShell>(conf);
    cmd->description = "A test program.";
    corekit::allowScript(*cmd);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void writeFile(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string readFile(const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Runs one line with `answers` as the input for questions; gives what was printed.
  std::string run(const std::string& line, const std::string& answers = "") {
    // A previous run may have read to the end and left the stream's end-of-file flag set. Setting
    // a new buffer with str doesn't reset it, so without clear the new answers could not be read.
    in.clear();
    in.str(answers);
    out.str("");
    result = cmd->onecmd(line);
    return out.str();
  }

  fs::path dir;
  corekit::Conf conf;
  std::istringstream in;
  std::ostringstream out, errs;
  // The order of these members matters: the terminal works on the three streams above it, and the
  // scoped terminal refers to term. Destruction runs in reverse, so the shell goes first, then the
  // scoped terminal, and the streams outlive both.
  corekit::StreamTerminal term{in, out, errs, 80};
  corekit::ScopedTerminal scoped{term};
  std::unique_ptr<CommandShell> cmd;
  CommandResult result;
};

// A command word ends at the first character that can't belong to it, so ls-f x calls ls with -f
// x. Blanks around the arguments are dropped while those inside stay: spaced   args arrives with
// its three blanks. Letter case and a shortened word, as in pri, make no difference to the command
// found.
TEST_F(ShellTest, DispatchesByCanonicalWordAndPrefix) {
  std::vector<std::string> seen;
  cmd->addCommand({"ls", "List.", [&](const std::string& a) -> CommandResult {
                     seen.push_back(a);
                     return {};
                   }});
  run("ls-f x");
  run("LS  spaced   args  ");
  EXPECT_EQ(seen, (std::vector<std::string>{"-f x", "spaced   args"}));
  EXPECT_EQ(run("print hello"), "hello\n");
  EXPECT_EQ(run("PRINT hello"), "hello\n");
  EXPECT_EQ(run("pri hello"), "hello\n");
  EXPECT_EQ(run("print"), "\n");
  EXPECT_EQ(run("errtrace"), "No error has been recorded yet.\n");
  EXPECT_EQ(run(""), "");
  EXPECT_EQ(result, CommandResult(false));
  EXPECT_EQ(run("   "), "");
}

TEST_F(ShellTest, UnmatchedLinesGetTheUnrecognisedMessage) {
  EXPECT_EQ(run("nosuch thing"), "*** Unknown syntax: nosuch thing\n");
  // The exclamation mark counts as the escape only in the first column. After a blank it is
  // dispatched as ordinary text, and the message shows the line without that blank.
  EXPECT_EQ(run(" !2+4"), "*** Unknown syntax: !2+4\n");
  EXPECT_EQ(run("\"\""), "*** Unknown syntax: \"\"\n");
  EXPECT_EQ(run("KeyboardInterrupt"), "*** Unknown syntax: KeyboardInterrupt\n");
  EXPECT_EQ(result, CommandResult());
}

TEST_F(ShellTest, AmbiguousPrefixAsksWhichCommand) {
  std::string shown = run("e", "\n");
  EXPECT_NE(shown.find("Which command did you mean?\n   1 eof\n   2 errTrace\n   3 exit\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("*** Unknown syntax: e\n"), std::string::npos) << shown;

  shown = run("e", "2\n");
  EXPECT_NE(shown.find("No error has been recorded yet."), std::string::npos) << shown;
  // An answer that is no number leaves the line as typed.
  EXPECT_NE(run("e", "x\n").find("*** Unknown syntax: e"), std::string::npos);
  // So does end of input at the question.
  EXPECT_NE(run("e", "").find("*** Unknown syntax: e"), std::string::npos);
}

// matchCommandWord gives the command's own spelling, errTrace for er, and throws where onecmd
// would print a message. The word in the error text is folded to lower case, so Zz is reported as
// zz.
TEST_F(ShellTest, CommandMatchFailures) {
  EXPECT_EQ(cmd->matchCommandWord("CLS"), "cls");
  EXPECT_EQ(cmd->matchCommandWord("er"), "errTrace");
  try {
    cmd->matchCommandWord("Zz");
    ADD_FAILURE();
  } catch (const corekit::CommandError& e) {
    EXPECT_STREQ(e.what(), "No valid command matches \"zz\"");
  }
  in.str("0\n");
  EXPECT_THROW(cmd->matchCommandWord("c"), corekit::CommandError);
}

TEST_F(ShellTest, FixLineRewritesEscapeWordsAndHelpTopics) {
  // Each pair is a typed line and its rewritten form. The command word and the first word after
  // help are completed: in the second pair pri becomes print, the outer blanks go and the gaps
  // inside stay. Words that match nothing are kept, so zz top comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"errtrace x", "errTrace x"},
      {"  pri   a  b ", "print   a  b"},
      {"!2+4", "script 2+4"},
      {" !2+4", "!2+4"},
      {"? pr", "help print"},
      {"HELP  pri  x", "help print  x"},
      {"help errtrace", "help errTrace"},
      {"help !x", "help script x"},
      {"help zz", "help zz"},
      {"help", "help "},
      {"zz top", "zz top"},
      {"", ""},
  };
  for (const auto& [line, fixed] : cases) EXPECT_EQ(cmd->fixLine(line, false), fixed) << line;
  run("alias pp print");
  EXPECT_EQ(cmd->fixLine("pp x", false), "print x");
  EXPECT_EQ(cmd->fixLine("pp x", true), "pp x");  // topics are not expanded
}

TEST_F(ShellTest, QuitExitAndEofEndTheLoop) {
  for (const char* line : {"quit", "exit", "EOF", "q"}) {
    EXPECT_EQ(run(line), "Quit\n") << line;
    EXPECT_EQ(result, CommandResult(true)) << line;
  }
}

// Names are sorted without regard to letter case, which puts errTrace between eof and exit. The
// command script works but is registered as unlisted, so it must not appear in this text.
TEST_F(ShellTest, HelpListsCommandsAndTopics) {
  std::string listing = run("help");
  EXPECT_EQ(run("?"), listing);
  EXPECT_NE(listing.find("about  alias  clear  cls  eof  errTrace  exit  help  print  quit"),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("script"), std::string::npos) << listing;
  auto topics = listing.find("Other help topics:");
  ASSERT_NE(topics, std::string::npos);
  EXPECT_NE(listing.find("selection", topics), std::string::npos);
}

TEST_F(ShellTest, HelpForOneWord) {
  EXPECT_EQ(run("help print"), "Print a line of text.\n");
  EXPECT_EQ(run("? pr"), "Print a line of text.\n");
  EXPECT_EQ(run("help errtrace"),
            "Provides a very brief traceback for the last-generated error.\n"
            "The traceback only shows file names (no paths) and line numbers.\n");
  EXPECT_EQ(run("help EOF"), "Exit the program.  EOF, quit, and exit are identical.\n");
  EXPECT_EQ(run("help zz yy"), "*** No help on zz yy\n");
  // "a" begins both about and alias: the question comes first, Enter keeps the topic.
  std::string ab = run("help a b", "\n");
  EXPECT_NE(ab.find("1 about\n   2 alias\n"), std::string::npos) << ab;
  EXPECT_NE(ab.find("*** No help on a b\n"), std::string::npos) << ab;
  // Shortened words are completed for commands but not for the other topics, so sel doesn't reach
  // selection.
  EXPECT_EQ(run("help sel"), "*** No help on sel\n");
  EXPECT_EQ(run("help selection").rfind("Handling Selection Lists:", 0), 0u);
  std::string script = run("help script");
  for (const char* part : {"script", "\"!\"", "!2+4", "= conf("})
    EXPECT_NE(script.find(part), std::string::npos) << part << " in " << script;
  std::string alias = run("help alias");
  EXPECT_NE(alias.find("\n   alias cl clear\n"), std::string::npos) << alias;
  EXPECT_NE(alias.find("\nParameters are also allowed:\n"), std::string::npos) << alias;
}

TEST_F(ShellTest, HelpForAnAliasNamesItsExpansion) {
  run("alias xl clear");
  EXPECT_EQ(run("help xl"), "Aliased to clear\n");
  // Help topics are matched as command words: an ambiguous one asks first.
  run("alias c print x");
  std::string shown = run("help c", "\n");
  EXPECT_NE(shown.find("Which command did you mean?"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Aliased to print x"), std::string::npos) << shown;
}

// The handler throws three kinds of exception, and the kind decides the line: a ValueError gets
// "Invalid value" in front, a CommandError is shown as its bare text, and for a plain
// runtime_error the test asks only that its text appears.
TEST_F(ShellTest, FailuresBecomeOneLineAndAreTraced) {
  cmd->addCommand({"boom", "", [](const std::string& a) -> CommandResult {
                     if (a == "user") throw corekit::CommandError("No option selected");
                     if (a == "other") throw std::runtime_error("plain failure");
                     throw corekit::ValueError("bad value");
                   }});
  EXPECT_EQ(run("boom"), "Invalid value: bad value\n");
  EXPECT_EQ(result, CommandResult());
  std::string trace = run("errTrace ignored words");
  EXPECT_EQ(trace.rfind("commandshell.cpp ", 0), 0u) << trace;
  EXPECT_NE(trace.find(", commandshell_test.cpp "), std::string::npos) << trace;
  EXPECT_EQ(run("boom user"), "No option selected\n");
  EXPECT_NE(run("boom other").find("plain failure"), std::string::npos);
}

// onecmd turns an interrupt into a line of output and returns normally, but lets ExitRequest and
// StartupError through to its caller. Catching those two there would keep the program running
// after a request to end it.
TEST_F(ShellTest, InterruptAndExitRequests) {
  cmd->addCommand({"stopme", "", [](const std::string&) -> CommandResult {
                     throw corekit::KeyboardInterrupt();
                   }});
  cmd->addCommand(
      {"leave", "", [](const std::string&) -> CommandResult { throw corekit::ExitRequest(3); }});
  cmd->addCommand({"fatal", "", [](const std::string&) -> CommandResult {
                     throw corekit::StartupError("Unable to read x: broken");
                   }});
  EXPECT_EQ(run("stopme"), "Keyboard interrupt\n");
  EXPECT_EQ(result, CommandResult());
  EXPECT_THROW(run("leave"), corekit::ExitRequest);
  EXPECT_THROW(run("fatal"), corekit::StartupError);
}

// The handler's result becomes the exit status: a number is used as it is, true gives 1, false or
// no value gives 0. Text goes to the error output with status 1, even when it is empty, and a
// failed command gives 2.
TEST_F(ShellTest, OneCommandModeExitStatus) {
  cmd->addCommand({"give", "", [](const std::string& a) -> CommandResult {
                     if (a == "int") return 3;
                     if (a == "text") return std::string("some text");
                     if (a == "empty") return std::string();
                     if (a == "false") return false;
                     if (a == "bad") throw corekit::ValueError("bad value");
                     if (a == "user") throw corekit::CommandError("No option selected");
                     if (a == "stop") throw corekit::KeyboardInterrupt();
                     return {};
                   }});
  // A command of words shows the text it got, quoted so that splitting gives the words.
  cmd->addCommand({"say", "", [](const std::string& a) -> CommandResult {
                     corekit::msgText(a);
                     return {};
                   }});
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  };
  // An empty argument is quoted as '' and so stays visible in the message. In the say row the
  // single quotes are closed before the apostrophe, which stands in double quotes, and are then
  // opened again; that is how it's turns into 'it'"'"'s'.
  const Case cases[] = {
      {{"quit"}, 1, "Quit\n", ""},
      {{"print", "hello"}, 0, "hello\n", ""},
      {{"give", "int"}, 3, "", ""},
      {{"give", "text"}, 1, "", "some text\n"},
      {{"give", "empty"}, 1, "", "\n"},
      {{"give", "false"}, 0, "", ""},
      {{"give"}, 0, "", ""},
      {{"about"}, 0, "", ""},
      // A failed command: its error line on the error output, without the failure's kind
      // name, and a status of its own.
      {{"give", "bad"}, 2, "", "bad value\n"},
      {{"give", "user"}, 2, "", "No option selected\n"},
      {{"give", "stop"}, 2, "", "Keyboard interrupt\n"},
      {{"nosuch", "x"}, 2, "", "*** Unknown syntax: nosuch x\n"},
      {{""}, 2, "", "*** Unknown syntax: ''\n"},
      {{"alias", "-"}, 2, "", "Must specify an alias to remove\n"},
      // Each argument arrives as one word, whatever it holds; a command of text gets the
      // arguments as typed.
      {{"say", "My Rep", "a\"b", "it's"}, 0, "'My Rep' 'a\"b' 'it'\"'\"'s'\n", ""},
      {{"sa", "x y"}, 0, "'x y'\n", ""},
      {{"print", "My Rep", "a\"b", "it's"}, 0, "My Rep a\"b it's\n", ""},
      {{"PRI", "x  y"}, 0, "x  y\n", ""},
      {{"!2+4"}, 0, "6\n", ""},
      {{"!len('a b')"}, 0, "3\n", ""},
      {{"script", "7 / 2"}, 0, "3.5\n", ""},
  };
  for (const auto& c : cases) {
    out.str("");
    errs.str("");
    EXPECT_EQ(cmd->run(c.args), c.status) << c.args[0];
    EXPECT_EQ(out.str(), c.out) << c.args[0];
    EXPECT_EQ(errs.str(), c.err) << c.args[0];
  }
  // At the prompt error lines stay with the rest of the output, the kind name in front.
  EXPECT_EQ(run("give bad"), "Invalid value: bad value\n");
  EXPECT_EQ(run("nosuch"), "*** Unknown syntax: nosuch\n");
  // The last case above left errs empty and the fixture's run doesn't clear it, so this shows that
  // neither of the two failures just typed wrote there.
  EXPECT_EQ(errs.str(), "");
}

TEST_F(ShellTest, InteractiveLoopShowsBannerAndStopsAtQuit) {
  in.str("print one\nquit\nprint two\n");
  // An empty argument list starts the loop instead of a single command. Leaving it with quit gives
  // status 0, whereas quit as a single command gives 1.
  EXPECT_EQ(cmd->run({}), 0);
  std::string shown = out.str();
  const char* banner = "Ondix revision 471, type \"help\" or \"?\" for help.";
  EXPECT_EQ(shown.rfind("A test program.\n\n" + std::string(banner) + "\nOndix> one\n", 0), 0u)
      << shown;
  EXPECT_NE(shown.find("Ondix> Quit\n"), std::string::npos);
  EXPECT_EQ(shown.find("two"), std::string::npos);
  out.str("");
  EXPECT_EQ(run("about"), "A test program.\n\n" + std::string(banner) + "\n");
}

TEST_F(ShellTest, EndOfInputQuits) {
  in.str("print one\n");
  cmd->cmdloop();
  EXPECT_NE(out.str().find("Ondix> one\nOndix> Quit\n"), std::string::npos) << out.str();
}

// %1 takes the first argument and %2- the second and those after it, with their quotes kept. A
// missing %1 makes the whole line unknown, whereas an empty %2- is accepted and the blank before
// it disappears. The arguments are split by quotes first, so an open quote fails before print
// runs.
TEST_F(ShellTest, AliasesWithParametersAndLimits) {
  run("alias pr1 print Parameter 1 is %1");
  run("alias pr1n print Parameter 1 is %1 and the rest are %2-");
  EXPECT_EQ(run("pr1 blah"), "Parameter 1 is blah\n");
  EXPECT_EQ(run("pr1"), "*** Unknown syntax: pr1\n");
  EXPECT_EQ(run("pr1n blah a b c"), "Parameter 1 is blah and the rest are a b c\n");
  EXPECT_EQ(run("pr1n blah x 'a b'"), "Parameter 1 is blah and the rest are x 'a b'\n");
  EXPECT_EQ(run("pr1n blah"), "Parameter 1 is blah and the rest are\n");
  EXPECT_EQ(run("pr1 'open"), "Invalid value: No closing quotation\n");
  // Each alias leads to the other, so only a limit on the number of expansions stops the line.
  run("alias a1 a2");
  run("alias a2 a1");
  EXPECT_EQ(run("a1"), "Syntax error: Too many levels of alias expansion\n");
  run("alias six !2+4");
  EXPECT_EQ(run("six"), "6\n");
  EXPECT_EQ(run("dflt"), "from defaults\n");
}

TEST_F(ShellTest, AliasCommandDefinesShowsListsAndRemoves) {
  EXPECT_EQ(run("alias CL clear"), "cl aliased to clear\n");
  EXPECT_EQ(run("alias cl"), "cl aliased to clear\n");
  EXPECT_EQ(run("alias zz"), "No zz alias\n");
  EXPECT_EQ(run("alias helpme print x"), "helpme aliased to print x\n");
  EXPECT_EQ(run("alias"),
            "Aliases:\n   cl = clear\n   dflt = print from defaults\n   helpme = print x\n");
  // Beginning a command isn't in itself a reason to refuse a name: cl is accepted although it
  // begins clear and cls. The refused names begin eof, errTrace, exit or quit, and alias q shows
  // that even asking about such a name is refused.
  EXPECT_EQ(run("alias e x"), "Invalid value: e is not allowed as an alias\n");
  EXPECT_EQ(run("alias q"), "Invalid value: q is not allowed as an alias\n");
  EXPECT_EQ(run("alias ErrT x"), "Invalid value: ErrT is not allowed as an alias\n");
  EXPECT_EQ(run("alias -"), "Syntax error: Must specify an alias to remove\n");
  EXPECT_EQ(run("alias -zz"), "No zz alias\n");
  EXPECT_EQ(run("alias -cl -HelpMe"), "Alias cl removed\nAlias helpme removed\n");
  EXPECT_EQ(run("alias -dflt"), "No dflt alias\n");  // the defaults file's stays
  EXPECT_EQ(run("alias"), "Aliases:\n   dflt = print from defaults\n");
}

// "ÉTÉ" is stored as "été" (as ASCII names are stored in lower case) and found in any case.
TEST_F(ShellTest, AliasNamesFoldLetterCaseByUnicodeRules) {
  // The names are spelled as UTF-8 bytes: C3 89 is É and C3 A9 is é. A hexadecimal escape takes in
  // every hexadecimal digit that follows; T and t are none, so the letter between the two accents
  // stays a character of its own.
  const std::string upper = "\xC3\x89T\xC3\x89", lower = "\xC3\xA9t\xC3\xA9";
  EXPECT_EQ(run("alias " + upper + " print summer"), lower + " aliased to print summer\n");
  EXPECT_NE(readFile("ondix.ini").find(lower + " = print summer"), std::string::npos)
      << readFile("ondix.ini");
  EXPECT_EQ(run(lower), "summer\n");
  // An expansion without parameters gets the rest of the line appended, so the command run is
  // print summer again.
  EXPECT_EQ(run("\xC3\x89t\xC3\xA9 again"), "summer again\n");
  EXPECT_EQ(run("alias " + lower), lower + " aliased to print summer\n");
  EXPECT_EQ(run("alias -" + upper), "Alias " + lower + " removed\n");
  EXPECT_EQ(run(lower), "*** Unknown syntax: " + lower + "\n");
}

TEST_F(ShellTest, AliasTextSurvivesTheFileAndARestart) {
  const std::string expansion = "print \"a # b\" ; 'c; d' # e = [x] \\ end";
  EXPECT_EQ(run("alias odd " + expansion), "odd aliased to " + expansion + "\n");
  corekit::Conf fresh;
  fresh.init({(dir / "ondix").string(), ""});
  EXPECT_EQ(fresh.get("Aliases", "odd"), expansion);
  EXPECT_EQ(run("alias odd"), "odd aliased to " + expansion + "\n");
}

TEST_F(ShellTest, NoAliasesSection) {
  writeFile("ondix_defaults.ini", "");
  // The shell made in SetUp sees the new contents without being rebuilt, so it works on this conf
  // and not on a copy. Both files are now empty and no Aliases section exists.
  conf.init({(dir / "ondix").string(), ""});
  EXPECT_EQ(run("alias"), "No aliases\n");
  EXPECT_EQ(run("alias zz"), "No zz alias\n");
  EXPECT_EQ(run("alias -zz"), "No zz alias\n");
}

TEST_F(ShellTest, EscapeCommandEvaluatesAndKeepsVariables) {
  EXPECT_EQ(run("!2+4"), "6\n");
  EXPECT_EQ(run("script 7 / 2"), "3.5\n");
  EXPECT_EQ(run("!x = 5"), "None\n");
  EXPECT_EQ(run("!x * 2"), "10\n");
  EXPECT_EQ(run("!conf('Aliases', 'dflt')"), "print from defaults\n");
  run("alias mine print mine");
  EXPECT_EQ(run("!user(\"Aliases\", \"mine\")"), "print mine\n");
  // user looks in the user's file alone, conf in the merged settings. dflt stands only in the
  // defaults file, so the one fails where the other found it.
  EXPECT_EQ(run("!user('Aliases', 'dflt')"), "Not found: no key \"dflt\" in section \"Aliases\"\n");
  EXPECT_EQ(run("!conf('Nope', 'x')"), "Not found: no section \"Nope\"\n");
  EXPECT_EQ(run("!name + ' ' + version"), "Ondix 471\n");
  EXPECT_EQ(run("!prompt == 'Ondix> '"), "True\n");
  EXPECT_EQ(run("!2 +"), "Syntax error: unexpected end of the line\n");
  EXPECT_EQ(run("!"), "None\n");
}

// Input nested far beyond the limit is one error line, and the next line runs.
TEST_F(ShellTest, EscapeCommandRefusesDeepNestingWithOneLine) {
  // Far more levels than the limit of 100: a parser that recursed through them all could exhaust
  // the stack and end the test program instead of returning an error.
  const size_t deep = 20000;
  const std::string lines[] = {
      "!" + std::string(deep, '(') + "1" + std::string(deep, ')'),
      "!" + std::string(deep, '-') + "1",
      "!" + std::string(deep, '+') + "1",
  };
  for (const auto& line : lines) {
    std::string said = run(line);
    EXPECT_EQ(said.rfind("Syntax error: nested too deeply (more than 100 levels) at column ", 0),
              0u)
        << said.substr(0, 200);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said.substr(0, 200);
  }
  std::string nots;
  for (size_t i = 0; i < deep; ++i) nots += "not ";
  EXPECT_EQ(run("!" + nots + "1").rfind("Syntax error: nested too deeply", 0), 0u);
  EXPECT_EQ(run("!2+4"), "6\n");
}

TEST_F(ShellTest, ProgramInterpreterShowsItsSwitchToScripts) {
  ondix::OndixCmd ondixCmd(conf);
  corekit::allowScript(ondixCmd);
  out.str("");
  ondixCmd.onecmd("!includeDefaultsOnLaunch");
  // The field is changed from C++ and the next line reads False, so scripts see its present value
  // and not one copied when script was allowed.
  ondixCmd.launchDefaults = ondix::IncludeDefaults::No;
  ondixCmd.onecmd("!setting('includeDefaultsOnLaunch')");
  ondixCmd.onecmd("!version");
  EXPECT_EQ(out.str(), "True\nFalse\n471\n");
  ASSERT_NE(ondixCmd.command("quit"), nullptr);  // the shell's commands are all there
  EXPECT_EQ(ondixCmd.command("script")->listed, corekit::Listed::No);
}

TEST_F(ShellTest, ScriptNeedsAllowScript) {
  // allowScript was called for the fixture's own shell, and that doesn't carry over to this one.
  // The line is still rewritten from ! to script, which is why the message names a word that was
  // not typed.
  CommandShell plain(conf);
  in.str("");
  out.str("");
  plain.onecmd("!2+4");
  EXPECT_EQ(out.str(), "*** Unknown syntax: script 2+4\n");
}

}  // namespace
