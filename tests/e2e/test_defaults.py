"""The defaults and delete commands through the real program, on both builds, with the
user file read back after each change: default options of MME, KS, SoX and Loop shown, set,
removed and cleared; wrong type words and options that change nothing; saved repeaters
deleted by part of a name or by expression, only from the user's own file; expressions
and names of any length that never crash the program; and a SoX launch that takes what
"defaults" showed (a stand-in sox found through SoXPath)."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402

TYPE_FAILURE = "Must specify a repeater type (MME, KS, SoX, Loop)"
DELETE_HEADING = "Select Repeaters To Delete"


def unquote(value):
    value = value.strip()
    if len(value) >= 2 and value[0] == value[-1] == '"':
        return re.sub(r'\\(["\\])', r"\1", value[1:-1])
    return value


def ini(text):
    """An INI text as {section: {key: value}}, sub-sections as {section: {name: {...}}}."""
    tree, section, sub = {}, None, None
    for line in text.splitlines():
        line = line.strip()
        if not line or line[0] in "#;":
            continue
        if line.startswith("[["):
            sub = tree[section].setdefault(unquote(line[2:-2]), {})
        elif line.startswith("["):
            section, sub = unquote(line[1:-1]), None
            tree.setdefault(section, {})
        else:
            key, _, value = line.partition("=")
            (sub if sub is not None else tree[section])[unquote(key)] = unquote(value)
    return tree


def flat(text):
    """Output with blanks and line ends collapsed: messages are wrapped to the width."""
    return " ".join(text.split())


def lines(text):
    """Output lines without the blanks at their ends."""
    return [line.rstrip() for line in text.splitlines()]


class ConfiguredTestCase(unittest.TestCase):
    defaults_file = "[Global]\nReleaseNotesURL =\n"
    portable = False

    def setUp(self):
        self.assertTrue(ondixtest.BIN and os.path.exists(ondixtest.BIN),
                        "ONDIX_BIN names no program")
        self.box = ondixtest.Sandbox(defaults=self.defaults_file)
        self.addCleanup(self.box.cleanup)
        self.user_file = self.box.write_user("", portable=self.portable)

    def ondix(self, *args, stdin=None):
        """The output, then the error line of a failed command: from the command line that
        goes to the error output, and the status is 2."""
        r = self.box.run(list(args), stdin=stdin)
        # Any other status is a crash (under Wine one ended with no output at all).
        self.assertIn(r.status, (0, 2), r)
        if args:
            self.assertEqual(r.status == 2, r.stderr != "", r)
        else:
            self.assertEqual(r.stderr, "")
        return r.stdout + r.stderr

    def write_user(self, text):
        self.box.write_user(text, portable=self.portable)

    def user(self):
        return ini(self.box.read(self.user_file))

    def user_text(self):
        return self.box.read(self.user_file)


class DefaultsCommand(ConfiguredTestCase):
    def test_vac_types_shown_set_removed_and_cleared(self):
        for typed, kind in [("mme", "MME"), ("Ks", "KS")]:
            with self.subTest(kind):
                section = "Default%sOptions" % kind
                self.assertEqual(lines(self.ondix("defaults", typed, "/buffers:6",
                                                  "/BufferMs:50")),
                                 ["Defaults %s /BufferMs:50 /Buffers:6" % kind])
                self.assertEqual(self.user()[section], {"bufferms": "50", "buffers": "6"})

                self.assertEqual(lines(self.ondix("defaults", kind, "-/Buffers")),
                                 ["Defaults %s /BufferMs:50" % kind])
                self.assertEqual(self.user()[section], {"bufferms": "50"})

                # Endpoints are stored and shown once, but are never defaults.
                self.assertEqual(lines(self.ondix("defaults", kind, "/Input:x")),
                                 ["Defaults %s /Input:x /BufferMs:50" % kind])
                self.assertEqual(self.user()[section], {"bufferms": "50", "input": "x"})
                self.assertEqual(lines(self.ondix("defaults", kind)),
                                 ["Defaults %s /BufferMs:50" % kind])

                self.assertEqual(lines(self.ondix("defaults", typed, "-")),
                                 ["%s defaults cleared" % kind])
                self.assertEqual(self.user()[section], {})
                self.assertEqual(lines(self.ondix("defaults", kind)), ["Defaults %s" % kind])

    def test_keys_written_by_hand_in_any_letter_case_are_replaced_and_removed(self):
        self.write_user("[DefaultMMEOptions]\nBufferMs = 40\nBUFFERS = 6\nPriority = High\n")
        self.assertEqual(lines(self.ondix("defaults", "MME", "/bufferms:50", "-/buffers")),
                         ["Defaults MME /BufferMs:50 /Priority:High"])
        self.assertEqual(self.user()["DefaultMMEOptions"],
                         {"bufferms": "50", "priority": "High"})

    def test_sox_words_merge_into_the_earlier_defaults(self):
        self.assertEqual(lines(self.ondix("defaults", "sox", "--input-buffer", "32",
                                          "--buffer", "1024")),
                         ["Defaults SoX  --input-buffer 32 --buffer 1024"])
        self.assertEqual(self.user()["DefaultSoXOptions"],
                         {"all": "--input-buffer 32 --buffer 1024"})
        shown = lines(self.ondix("defaults", "SoX", "--buffer", "512", "vol", "0.5"))
        self.assertEqual(shown, ["Defaults SoX  --input-buffer 32 --buffer 512 vol 0.5"])
        # What the message showed is what is read next.
        self.assertEqual(lines(self.ondix("defaults", "SoX")), shown)
        # A word with blanks, typed in quotes, stays one word; "-t wav" is an option with
        # its value, as SoX reads it, and goes with the options.
        out = self.ondix(stdin="defaults SoX -t wav 'a b.wav'\ndefaults SoX\n")
        self.assertEqual(out.count(
            'Defaults SoX  --input-buffer 32 --buffer 512 -t wav vol 0.5 "a b.wav"'), 2, out)

        self.assertEqual(lines(self.ondix("defaults", "SoX", "-")), ["SoX defaults cleared"])
        self.assertEqual(self.user()["DefaultSoXOptions"], {})
        self.assertEqual(lines(self.ondix("defaults", "SoX")), ["Defaults SoX"])

    def test_all_types_in_order_shown_and_cleared(self):
        self.assertEqual(lines(self.ondix("defaults")),
                         ["Defaults MME", "Defaults KS", "Defaults SoX",
                          "Defaults Loop --latency 30"])
        self.write_user("[DefaultKSOptions]\nbuffers = 6\n[DefaultSoXOptions]\nall = -c 2\n"
                            "[DefaultMMEOptions]\nPriority = High\n[Aliases]\nkeep = print k\n"
                            "[DefaultLoopOptions]\nlatency = 35\n")
        self.assertEqual(lines(self.ondix("defaults")),
                         ["Defaults MME /Priority:High", "Defaults KS /Buffers:6",
                          "Defaults SoX  -c 2", "Defaults Loop --latency 35"])
        self.assertEqual(lines(self.ondix("defaults", "-")),
                         ["MME defaults cleared", "KS defaults cleared", "SoX defaults cleared",
                          "Loop defaults cleared"])
        user = self.user()
        for kind in ("MME", "KS", "SoX", "Loop"):
            self.assertEqual(user["Default%sOptions" % kind], {})
        self.assertEqual(user["Aliases"], {"keep": "print k"})

    def test_loop_latency_is_set_shown_and_cleared(self):
        for typed in (["--latency", "40"], ["--latency=40"]):
            with self.subTest(typed=typed):
                self.assertEqual(lines(self.ondix("defaults", "loop", *typed)),
                                 ["Defaults Loop --latency 40"])
                self.assertEqual(self.user()["DefaultLoopOptions"], {"latency": "40"})
                self.assertEqual(lines(self.ondix("defaults", "Loop")),
                                 ["Defaults Loop --latency 40"])
        self.assertEqual(lines(self.ondix("defaults", "Loop", "-")), ["Loop defaults cleared"])
        self.assertEqual(self.user()["DefaultLoopOptions"], {})
        self.assertEqual(lines(self.ondix("defaults", "Loop")), ["Defaults Loop --latency 30"])

    def test_failures_change_nothing(self):
        self.write_user("[DefaultMMEOptions]\nbufferms = 50\n[DefaultSoXOptions]\nall = -c 2\n")
        before = self.user_text()
        cases = [
            (["foo"], TYPE_FAILURE),
            (["-", "MME"], TYPE_FAILURE),
            (["MMEX", "/Buffers:6"], TYPE_FAILURE),
            (["MME", "/Buffers:6", "/Foo:1"], "Unsupported option: Foo:1"),
            (["MME", "Buffers:6"], "Unsupported option: Buffers:6"),
            (["KS", "-Buffers"], "Unsupported option: Buffers"),
            (["KS", "/Buffers:6", "-/Nothing"], "Unsupported option: Nothing"),
            (["Loop", "--latency", "0"], "A loop's latency is a whole number of "
                                         "milliseconds from 1 to 10000, not \"0\""),
            (["Loop", "--latency"], "--latency needs a value in milliseconds "
                                    "(--latency 30)"),
            (["Loop", "vol", "0.5"], "\"vol\" is no loop option (a loop takes "
                                     "--latency MS and --delay-bound MS)"),
        ]
        for args, failure in cases:
            with self.subTest(args=args):
                self.assertEqual(lines(self.ondix("defaults", *args)), [failure])
                self.assertEqual(self.user_text(), before)
        out = self.ondix(stdin="defaults SoX vol 'unclosed\n")
        self.assertIn("Invalid value: No closing quotation", out)
        self.assertEqual(self.user_text(), before)

    def test_unknown_key_fails_the_type_until_cleared(self):
        self.write_user("[DefaultKSOptions]\nbuffers = 6\nfoo = 1\n")
        for args in (["KS"], ["KS", "/BufferMs:50"], []):
            with self.subTest(args=args):
                out = lines(self.ondix("defaults", *args))
                self.assertEqual(out[-1], "Unsupported option: foo")
        self.assertEqual(lines(self.ondix("defaults", "KS", "-")), ["KS defaults cleared"])
        self.assertEqual(lines(self.ondix("defaults", "KS")), ["Defaults KS"])

    def test_help_texts(self):
        out = flat(self.ondix("help", "defaults"))
        self.assertIn("defaults [KS|MME [[-]/option:value [[-]/option:value...]]]", out)
        self.assertIn("defaults - clears all defaults for all types.", out)
        out = flat(self.ondix("help", "delete"))
        self.assertIn('If an argument starts with "r:", it is a case-insensitive regular '
                      'expression to match against repeater names.', out)


class DefaultsFromTheDefaultsFile(ConfiguredTestCase):
    defaults_file = ("[Global]\nReleaseNotesURL =\n[DefaultMMEOptions]\nPriority = High\n"
                     "Input = Line 1\n")

    def test_shipped_defaults_show_and_are_kept_by_a_change(self):
        self.assertEqual(lines(self.ondix("defaults", "MME")), ["Defaults MME /Priority:High"])
        self.assertEqual(lines(self.ondix("defaults", "MME", "/Buffers:6")),
                         ["Defaults MME /Buffers:6 /Priority:High"])
        self.assertEqual(self.user()["DefaultMMEOptions"], {"priority": "High", "buffers": "6"})


SAVED = ["hall", "Hub", "bath", "BOOTH", "desk H1", "h1 desk", "other"]


def saved_file(names, extra=""):
    text = "[Repeaters]\n"
    for name in names:
        text += '[["%s"]]\nType = SoX\nInput = -n\nOutput = -n\nOptions = ""\n' % name
    return text + extra


class DeleteCommand(ConfiguredTestCase):
    defaults_file = "[Global]\nReleaseNotesURL =\n" + saved_file(["shipped"])

    def setUp(self):
        super().setUp()
        self.write_user(saved_file(SAVED, "[Aliases]\nkeep = print k\n"))

    def saved(self):
        return list(self.user().get("Repeaters", {}))

    def offered(self, out):
        """The names of the numbered list in the output, in the order shown."""
        found = lines(out)
        start = found.index(DELETE_HEADING)
        names = []
        for line in found[start + 1:]:
            m = re.match(r"^\s+(\d+) (.*)$", line)
            if not m:
                break
            self.assertEqual(int(m.group(1)), len(names) + 1)
            names.append(m.group(2))
        return names

    def test_parts_and_expressions_offer_their_matches(self):
        cases = [
            # words, answer, names offered, names deleted
            (["h1"], "1", ["desk H1", "h1 desk"], ["desk H1"]),
            (["r:^h"], "all", ["Hub", "h1 desk", "hall"], ["Hub", "h1 desk", "hall"]),
            (["R:h$"], "!1", ["BOOTH", "bath"], ["bath"]),
            (["other", "r:^OTH", "r:er$"], "1", ["other"], ["other"]),
        ]
        remaining = list(SAVED)
        for words, answer, offered, deleted in cases:
            with self.subTest(words=words):
                out = self.ondix("delete", *words, stdin=answer + "\n")
                self.assertEqual(self.offered(out), offered)
                # Nothing but the list and the question is shown.
                self.assertEqual(lines(out)[-1].strip(),
                                 'Selections (or Enter to cancel), ! to negate, "all" for all:')
                remaining = [n for n in remaining if n not in deleted]
                self.assertEqual(self.saved(), remaining)
        self.assertEqual(self.user()["Aliases"], {"keep": "print k"})

    def test_nothing_chosen_deletes_nothing(self):
        before = self.user_text()
        out = self.ondix("delete", "other", stdin="\n")
        self.assertEqual(self.offered(out), ["other"])
        self.assertEqual(lines(out)[-1].split(":")[-1].strip(), "No option selected")
        self.assertEqual(self.user_text(), before)

    def test_without_words_every_own_name_is_offered(self):
        out = self.ondix("delete", stdin="all\n")
        self.assertEqual(self.offered(out), sorted(SAVED))
        self.assertEqual(self.user()["Repeaters"], {})
        # The entry of the defaults file is not the user's to delete.
        self.assertEqual(lines(self.ondix("delete")), ["No matches found"])
        self.assertEqual(lines(self.ondix("delete", "shipped")), ["No repeaters matched."])

    def test_nothing_to_delete(self):
        self.assertEqual(lines(self.ondix("delete", "zz")), ["No repeaters matched."])
        self.assertEqual(lines(self.ondix("delete", "shipped")), ["No repeaters matched."])
        self.write_user("[Aliases]\nkeep = print k\n")
        for words in ([], ["h1"], ["r:("]):
            with self.subTest(words=words):
                self.assertEqual(lines(self.ondix("delete", *words)),
                                 ["No repeaters to delete."])

    def test_invalid_expression_is_named(self):
        before = self.user_text()
        self.assertEqual(lines(self.ondix("delete", "hall", "r:(h")),
                         ['Invalid regular expression "(h": a group is not closed'])
        self.assertEqual(self.user_text(), before)

    def test_huge_expressions_and_names_never_crash(self):
        huge_name = "a" * 200000
        self.write_user(saved_file(["hall", huge_name]))
        cases = [
            # a line typed at the prompt, what it shows
            ("delete r:" + "(" * 100000 + "\n",
             'Invalid value: Invalid regular expression "' + "(" * 20 +
             '...": longer than 1000 characters'),
            ("delete r:" + "(" * 60 + "a" + ")" * 60 + "\n",
             "groups are nested too deeply"),
            ("delete r:(a{1000}){1000}\n", "too large once repetitions are counted out"),
            ("delete r:^(a|b)*c$ r:(a*)*b\n", "No repeaters matched."),
        ]
        for line, shown in cases:
            with self.subTest(line=line[:40]):
                r = self.box.run([], stdin=line)
                self.assertEqual(r.status, 0, r.stderr)
                self.assertIn(shown, flat(r.stdout))
        r = self.box.run(["delete", "r:^(a|b)*$"], stdin="1\n")
        self.assertEqual(r.status, 0, r.stderr)
        self.assertEqual(list(self.user()["Repeaters"]), ["hall"])


class LaunchTakesTheDefaults(ConfiguredTestCase):
    """A named SoX launch between two files (no sound device needed) through a stand-in
    sox: the saved Options and the process's marker hold the defaults as shown. The user
    file is beside the program (portable use), so no per-user folder needs passing on."""

    portable = True

    def setUp(self):
        super().setUp()
        name = "sox.exe" if ondixtest.TARGET == "win32" else os.path.join("closing", "sox")
        stand_in = os.path.join(ondixtest.FIXTURES, name)
        self.assertTrue(os.path.exists(stand_in), "the stand-in sox is not built: " + stand_in)
        self.write_user("[Global]\nSoXPath = %s\n"
                            % ondixtest.target_path(os.path.dirname(stand_in)))
        self.name = "defaults%d" % os.getpid()

    def ok_through_files(self, *args):
        """The output of a command that must succeed (status 0, no error line), through
        files: under Wine a started program keeps the starter's output pipe open for as long
        as it runs."""
        r = self.box.run(list(args), output_files=True)
        self.assertEqual((r.status, r.stderr), (0, ""), r)
        return r.stdout

    def test_named_launch_uses_the_shown_defaults(self):
        self.ondix("defaults", "SoX", "--buffer", "1024")
        shown = lines(self.ondix("defaults", "SoX", "--buffer", "512", "vol", "0.5"))
        self.assertEqual(shown, ["Defaults SoX  --buffer 512 vol 0.5"])
        self.addCleanup(self.box.run, ["close", self.name], output_files=True)
        files = [ondixtest.target_path(os.path.join(self.box.root, f))
                 for f in ("in.wav", "out.wav")]
        self.ok_through_files("sox", *files, ":" + self.name, "--buffer", "256")
        entry = self.user()["Repeaters"][self.name]
        self.assertEqual(entry["Options"], " --buffer 256 vol 0.5")
        info = flat(self.ok_through_files("info", self.name))
        self.assertIn("Options/effects: --buffer 256 vol 0.5", info)
