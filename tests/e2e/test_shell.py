"""The command shell driven through the real program: one-command mode and its exit
statuses, the interactive loop, prefix matching with a numbered choice, aliases and
their limits, and where the configuration files are found."""
import os
import shlex
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402

BANNER_LINE = 'Ondix revision 471, type "help" or "?" for help.'


class Result:
    def __init__(self, result):
        self.status, self.out, self.err = result


class Install:
    """A private copy of the program (ondixtest.Sandbox), in portable use or with the
    user file in the sandbox's per-user folder."""

    def __init__(self, portable=True, defaults=None):
        self.box = ondixtest.Sandbox(defaults=defaults)
        self.portable = portable
        self.prog = self.box.app_dir
        self.appdata = self.box.appdata_dir
        self.exe = self.box.program
        if portable:
            self.box.write_user("", portable=True)

    @property
    def user_file(self):
        return self.box.portable_user_file if self.portable else self.box.per_user_file

    def run(self, *args, input=""):
        return Result(self.box.run(list(args), stdin=input))

    def remove(self):
        self.box.cleanup()


class ShellTestCase(unittest.TestCase):
    def setUp(self):
        self.assertTrue(ondixtest.BIN and os.path.exists(ondixtest.BIN),
                        "ONDIX_BIN names no program")
        self.inst = Install()
        self.addCleanup(self.inst.remove)

    def interactive(self, *lines, inst=None):
        return (inst or self.inst).run(input="".join(line + "\n" for line in lines))


class OneCommandMode(ShellTestCase):
    def test_exit_status_follows_the_result(self):
        cases = [
            # arguments, status, text on stdout (contained), exact stderr
            (["print", "hello"], 0, "hello\n", ""),
            (["quit"], 1, "Quit\n", ""),
            (["exit"], 1, "Quit\n", ""),
            (["clear"], 1, None, "\n"),
            (["about"], 0, None, ""),
            (["!2+4"], 0, "6\n", ""),
            (["!7/2"], 0, "3.5\n", ""),
            (["!len('a b')"], 0, "3\n", ""),
            # The escape command and print take their arguments as text, as typed.
            (["script", "7 / 2"], 0, "3.5\n", ""),
            (["print", "My Rep", 'say "hi"', "it's"], 0, 'My Rep say "hi" it\'s\n', ""),
            # A failed command: status 2 and its error line on the error output alone,
            # without the failure's kind name (at the prompt it has one).
            ([""], 2, "", "*** Unknown syntax: ''\n"),
            (["nosuch", "x"], 2, "", "*** Unknown syntax: nosuch x\n"),
            (["alias", "-"], 2, "", "Must specify an alias to remove\n"),
            (["!1/0"], 2, "", "division by zero\n"),
            (["launch", "nosuch"], 2, "", "No saved repeater named nosuch\n"),
            # (Other programs' tests may have repeaters loaded.)
            (["close", "nosuch"], 2, "", ("No repeaters to choose from.\n", "No matches found\n")),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                r = self.inst.run(*args)
                self.assertEqual(r.status, status, r.out + r.err)
                if out is not None:
                    self.assertEqual(out, r.out) if status == 2 else self.assertIn(out, r.out)
                if isinstance(err, tuple):
                    self.assertIn(r.err, err)
                else:
                    self.assertEqual(r.err, err)
                self.assertNotIn(BANNER_LINE, r.out)
                self.assertNotIn("Ondix> ", r.out)

    def test_a_failed_command_gives_its_text_alone_on_the_error_output(self):
        """Every failed command's line goes to the error output without a failure kind's
        name in front; apply of a file it cannot read keeps its status of 1."""
        cases = [
            # arguments, status, a piece of the error line
            (["apply", "missing.txt"], 1, "missing.txt"),
            (["alias", "-"], 2, "Must specify an alias to remove"),
            (["defaults", "foo"], 2, "Must specify a repeater type"),
            (["!1/0"], 2, "division by zero"),
        ]
        for args, status, shown in cases:
            with self.subTest(args=args):
                r = self.inst.run(*args)
                self.assertEqual((r.status, r.out), (status, ""), r.err)
                self.assertEqual(len(r.err.splitlines()), 1, r.err)
                self.assertTrue(r.err.startswith(shown), r.err)

    def test_each_argument_reaches_the_command_as_its_word(self):
        words = ["a b", 'dq"x', "Bob's", "back\\slash", "50%", "!x", ":my desk", "#c", "a;b",
                 "\u00e9t\u00e9 \u65e5\u672c", "-x", "/Foo", "'", "\\", "it's \"both\""]
        # A name is one word: the failure names it exactly.
        for word in words:
            with self.subTest(word=word):
                r = self.inst.run("launch", word)
                self.assertEqual((r.status, r.out), (2, ""))
                self.assertEqual(r.err, "No saved repeater named %s\n" % word)
        # An alias keeps the words it is given: split by shell rules its expansion gives
        # them back.
        r = self.inst.run("alias", "odd", "print", *words, "")
        self.assertEqual((r.status, r.err), (0, ""))
        self.assertEqual(shlex.split(r.out.split("odd aliased to ", 1)[1]),
                         ["print"] + words + [""])
        # print takes its arguments as text.
        r = self.inst.run("print", *words)
        self.assertEqual((r.status, r.out, r.err), (0, " ".join(words) + "\n", ""))

    def test_failure_at_the_prompt_keeps_its_place_and_status(self):
        r = self.interactive("nosuch", "!1/0", "print after")
        self.assertEqual((r.status, r.err), (0, ""))
        self.assertIn("Ondix> *** Unknown syntax: nosuch\nOndix> Invalid value: division by zero\n"
                      "Ondix> after\n", r.out)

    def test_output_to_a_pipe_is_not_wrapped(self):
        words = ["word%d" % i for i in range(60)]
        r = self.inst.run("print", *words)
        self.assertEqual((r.status, r.out), (0, " ".join(words) + "\n"))
        r = self.interactive("print " + " ".join(words))
        self.assertIn("Ondix> " + " ".join(words) + "\n", r.out)
        r = self.inst.run("launch", " ".join(words))
        self.assertEqual((r.status, r.out), (2, ""))
        self.assertEqual(r.err, "No saved repeater named " + " ".join(words) + "\n")

    def test_about_prints_nothing(self):
        self.assertEqual(self.inst.run("about").out, "")

    def test_started_by_bare_name(self):
        # A start from the search path has no folder in its first argument; the program
        # still finds itself and its files.
        name = os.path.basename(self.inst.exe)
        if ondixtest.UNDER_WINE:
            r = Result(ondixtest.run(["print", "found"], program=name, cwd=self.inst.prog))
        else:
            path = self.inst.prog + os.pathsep + os.environ.get("PATH", "")
            env = dict(self.inst.box.env(), PATH=path)
            r = Result(ondixtest.run(["print", "found"], program=name, env=env,
                                     cwd=self.inst.box.root))
        self.assertEqual((r.status, r.out, r.err), (0, "found\n", ""))


class InteractiveLoop(ShellTestCase):
    def test_banner_prompt_and_end_of_input(self):
        r = self.interactive("print one")
        self.assertEqual(r.status, 0)
        self.assertIn("\n\n" + BANNER_LINE + "\nOndix> one\nOndix> Quit\n", r.out)

    def test_quit_stops_reading(self):
        r = self.interactive("quit", "print never")
        self.assertEqual(r.status, 0)
        self.assertNotIn("never", r.out)

    def test_help_listing_and_topics(self):
        r = self.interactive("help", "help selection", "help sel", "help zz yy", "help script")
        listing = r.out[:r.out.index("Handling Selection Lists:")]
        words = listing.split("Commands (type help <command> for more):")[1]
        words = words.split("Other help topics:")[0].split()
        for word in ["about", "alias", "clear", "cls", "eof", "errTrace", "exit", "help",
                     "print", "quit"]:
            self.assertIn(word, words)
        self.assertNotIn("script", listing)
        self.assertIn("Other help topics:", listing)
        self.assertIn("*** No help on sel\n", r.out)
        self.assertIn("*** No help on zz yy\n", r.out)
        self.assertIn("!2+4", r.out)

    def test_failure_is_one_line_and_traced(self):
        r = self.interactive("errTrace", "!1/0", "errTrace")
        self.assertIn("No error has been recorded yet.", r.out)
        self.assertIn("Invalid value: division by zero\n", r.out)
        trace = r.out.split("Invalid value: division by zero\nOndix> ")[1].splitlines()[0]
        self.assertRegex(trace, r"^commandshell\.cpp \d+, operators\.cpp \d+$")

    def test_escape_keeps_variables_and_reads_configuration(self):
        r = self.interactive("alias greet print hi", "!x = 20", "!x + 1",
                             "!conf('Aliases', 'greet')", " !2+4")
        self.assertIn("Ondix> None\nOndix> 21\nOndix> print hi\n", r.out)
        self.assertIn("*** Unknown syntax: !2+4\n", r.out)

    def test_escape_refuses_deep_nesting_with_one_line(self):
        # Deep enough to overflow the stack of a recursive parser in either build (the
        # Windows one has the smaller stack).
        deep = 20000
        lines = ["!" + "(" * deep + "1" + ")" * deep, "!" + "-" * deep + "1",
                 "!" + "+" * deep + "1", "!" + "not " * deep + "1",
                 "!" + "-(" * deep + "1" + ")" * deep, "!2+4"]
        r = self.interactive(*lines)
        self.assertEqual(r.status, 0, r.err[-500:])
        answers = r.out.split("Ondix> ")[1:]
        self.assertEqual(len(answers), len(lines) + 1, r.out[-500:])
        for answer in answers[:-2]:
            self.assertRegex(answer, r"^Syntax error: nested too deeply \(more than 100 levels\)"
                                     r" at column \d+\n$")
        self.assertEqual(answers[-2:], ["6\n", "Quit\n"])


class PrefixMatching(ShellTestCase):
    def choices(self, out):
        """The numbered words of the first choice shown, by number."""
        listed = out.split("Which command did you mean?\n")[1].split("Selection")[0]
        return {int(n): w for n, w in (line.split() for line in listed.splitlines())}

    def test_numbered_choice(self):
        r = self.interactive("e", "")
        self.assertIn("*** Unknown syntax: e\n", r.out)
        choices = self.choices(r.out)
        self.assertEqual(sorted(choices.values()), list(choices.values()))
        for word in ["eof", "errTrace", "exit"]:
            self.assertIn(word, choices.values())
        number = {w: n for n, w in choices.items()}["errTrace"]
        r = self.interactive("e", str(number), "e", "x", "e", "0", "CLS_")
        self.assertIn("Selection (or Enter to cancel): No error has been recorded yet.\n", r.out)
        self.assertEqual(r.out.count("Which command did you mean?"), 3)
        # An answer that is no number, and 0, leave the word as typed.
        self.assertEqual(r.out.count("*** Unknown syntax: e\n"), 2)
        self.assertIn("*** Unknown syntax: CLS_\n", r.out)

    def test_clear_close_and_cls(self):
        r = self.interactive("c", "")
        choices = self.choices(r.out)
        self.assertEqual([w for w in choices.values() if w in ("clear", "close", "cls")],
                         ["clear", "close", "cls"])
        self.assertIn("Selection (or Enter to cancel): *** Unknown syntax: c\n", r.out)

    def test_unique_prefix_and_letter_case(self):
        r = self.interactive("pri hello", "PRINT loud", "ErrTrace")
        self.assertIn("Ondix> hello\nOndix> loud\nOndix> No error has been recorded yet.\n", r.out)


class Aliases(ShellTestCase):
    def test_parameters(self):
        r = self.interactive("alias pr1 print Parameter 1 is %1",
                             "alias pr1n print Parameter 1 is %1 and the rest are %2-",
                             "pr1 blah", "pr1", "pr1n blah a b c", "pr1n blah x 'a b'", "pr1n blah")
        self.assertIn("Ondix> Parameter 1 is blah\n", r.out)
        self.assertIn("*** Unknown syntax: pr1\n", r.out)
        self.assertIn("Parameter 1 is blah and the rest are a b c\n", r.out)
        self.assertIn("Parameter 1 is blah and the rest are x 'a b'\n", r.out)
        self.assertIn("Ondix> Parameter 1 is blah and the rest are\n", r.out)

    def test_limits(self):
        lines = ["alias a1 a2", "alias a2 a1", "a1"]
        # c0 -> c1 -> ... : fourteen expansions in a row work, fifteen are refused.
        lines += ["alias c%d c%d" % (i, i + 1) for i in range(15)]
        lines += ["alias c15 print deep end", "c2", "c1", "c0"]
        r = self.interactive(*lines)
        self.assertEqual(r.out.count("Syntax error: Too many levels of alias expansion\n"), 3)
        self.assertEqual(r.out.count("Ondix> deep end\n"), 1)

    def test_alias_that_grows_the_line_is_refused(self):
        # Each pass makes the line four times as long: fifteen passes would need gigabytes.
        # Natively the program gets a memory limit, so that a fault shows as a failure
        # rather than as a machine out of memory.
        self.inst.box.write_user("[Aliases]\ng = g %1- %1- %1- %1-\nh = h h h h\n"
                                 "loop1 = loop2 x %1-\nloop2 = loop1 %1-\n", portable=True)
        r = Result(self.inst.box.run(stdin="g x\nh\nloop1 a\ng\nprint after\n",
                                     memory_limit=512 << 20))
        self.assertEqual(r.status, 0, r.err[-500:])
        answers = r.out.split("Ondix> ")[1:]
        self.assertEqual(answers, ["Syntax error: Too many levels of alias expansion\n"] * 4 +
                         ["after\n", "Quit\n"])

    def test_names_fold_letter_case_by_unicode_rules(self):
        r = self.interactive("alias \u00c9T\u00c9 print summer", "\u00e9t\u00e9", "\u00c9t\u00e9 again",
                             "alias", "alias -\u00c9T\u00c9")
        self.assertIn("Ondix> \u00e9t\u00e9 aliased to print summer\n", r.out)
        self.assertIn("Ondix> summer\nOndix> summer again\n", r.out)
        self.assertIn("Aliases:\n   \u00e9t\u00e9 = print summer\n", r.out)
        self.assertIn("Alias \u00e9t\u00e9 removed\n", r.out)

    def test_reserved_names_and_removal(self):
        r = self.interactive("alias e x", "alias q", "alias cl clear", "alias -cl -zz", "alias")
        self.assertIn("Invalid value: e is not allowed as an alias\n", r.out)
        self.assertIn("Invalid value: q is not allowed as an alias\n", r.out)
        self.assertIn("Alias cl removed\nNo zz alias\n", r.out)
        self.assertIn("Ondix> No aliases\n", r.out)

    def test_text_with_quotes_hash_and_semicolon_survives_restart(self):
        expansion = "print \"a # b\" ; 'c;d' #x = [y] \\z"
        r = self.interactive("alias odd " + expansion)
        self.assertIn("odd aliased to " + expansion + "\n", r.out)
        r = self.interactive("alias odd", "odd")
        self.assertIn("Ondix> odd aliased to " + expansion + "\n", r.out)
        self.assertIn("Ondix> \"a # b\" ; 'c;d' #x = [y] \\z\n", r.out)
        r = self.inst.run("odd")
        self.assertEqual((r.status, r.out), (0, "\"a # b\" ; 'c;d' #x = [y] \\z\n"))


class ConfigurationFiles(unittest.TestCase):
    def make(self, portable):
        inst = Install(portable=portable, defaults="[Aliases]\nfromdefaults = print defaults\n")
        self.addCleanup(inst.remove)
        return inst

    def test_portable_keeps_the_user_file_beside_the_program(self):
        inst = self.make(portable=True)
        r = inst.run("alias", "mine", "print", "mine")
        self.assertEqual((r.status, r.err), (0, ""))
        with open(inst.user_file) as f:
            self.assertIn("mine", f.read())
        self.assertEqual(os.listdir(inst.appdata), [])
        self.assertEqual(inst.run("mine").out, "mine\n")
        self.assertEqual(inst.run("fromdefaults").out, "defaults\n")

    def test_per_user_folder_is_made_once(self):
        inst = self.make(portable=False)
        r = inst.run("alias", "mine", "print", "mine")
        self.assertEqual(r.status, 0)
        self.assertIn("Creating folder for Ondix user files: ", r.err)
        self.assertTrue(os.path.isfile(inst.user_file))
        self.assertFalse(os.path.exists(os.path.join(inst.prog, "ondix.ini")))
        r = inst.run("mine")
        self.assertEqual((r.out, r.err), ("mine\n", ""))
        self.assertEqual(inst.run("fromdefaults").out, "defaults\n")

    def test_defaults_alias_cannot_be_removed(self):
        inst = self.make(portable=True)
        r = inst.run(input="alias -fromdefaults\nfromdefaults\n")
        self.assertIn("No fromdefaults alias\n", r.out)
        self.assertIn("Ondix> defaults\n", r.out)


if __name__ == "__main__":
    unittest.main()
