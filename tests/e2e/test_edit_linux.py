"""The repeater editor and apply on Linux with real parts: a private PulseAudio server with
null sinks, real SoX repeaters, the ondix binary, and the stand-in editor of the fixtures
(it follows a plan file, see tests/fixtures/fakeeditor.cpp). edit: the text it shows, a
deleted line closes, an added line launches (also typed with the name in front), a changed
device closes and launches, "!" on a SoX line is refused, comment-only saves do nothing, a
save just before the editor ends is applied, the temporary file is gone afterwards, an
editor that dies, a file deleted while editing, a line with an unclosed quote, and a
terminal editor that holds the terminal. apply: from nothing to three repeaters, to two
with one changed, a dry run, a failing line and the exit status, standard input."""
import os
import pty
import select
import shutil
import signal
import subprocess
import time
import unittest

import pulsefixture

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
EDITOR = os.path.join(FIXTURES, "editor", "editor")
NEEDED = ("pulseaudio", "pactl", "sox")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)
HAS_EDITOR = os.path.exists(EDITOR)

SINK1, SINK2, SINK3 = "ondix_test_sink_1", "ondix_test_sink_2", "ondix_test_sink_3"
MON1 = SINK1 + ".monitor"
HEADER = ("# Ondix repeater editor: Save to apply updates, close to return to Ondix.\n"
          "# Type \"help edit\" at an Ondix prompt (when this window is not open) for details.\n")


marked = pulsefixture.marked_sox  # {pid: repeater name}


def flat(text):
    """Output with blanks collapsed: messages are wrapped to the console's width."""
    return " ".join(text.split())


def failure_lines(r):
    """The lines of an edit run other than its banner, its update headings and their steps,
    and the stand-in editor's trace of its steps: what a failed line or save says (an edit
    ends with status 0 all the same)."""
    said = [l for l in r.stdout.splitlines() if l.strip() and not l.startswith(
        ("Editing repeaters, close editor to resume Ondix...", "Update ", "   "))]
    return said + [l for l in r.stderr.splitlines() if not l.startswith("editor: ")]


def plan_text(steps):
    return "".join(s + "\n" for s in steps)


def escaped(text):
    """A text for the stand-in editor's set and replace steps."""
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


class SoXOnPulseAudio(pulsefixture.SoXTestCase):
    """A private sound server with three sinks, a portable copy of the program whose user
    file names the stand-in editor, and a temporary folder of its own for each test."""
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-edit-"

    def setUp(self):
        super().setUp()
        # The pad's temporary file goes here, so that the test sees it come and go.
        self.tmp = os.path.join(self.work, "tmp")
        os.makedirs(self.tmp)
        self.write_user("editorTerminal = no\n")
        self.addCleanup(self.close_all)

    # ---- helpers ----

    def write_user(self, global_extra="", rest=""):
        with open(self.user_file, "w", encoding="utf-8") as f:
            f.write(f"[Global]\neditor = {EDITOR}\n{global_extra}{rest}")

    def read_user(self):
        with open(self.user_file, encoding="utf-8") as f:
            return f.read()

    def path(self, name):
        return os.path.join(self.work, name)

    def run_env(self, plan=None):
        env = dict(self.env, TMPDIR=self.tmp)
        env.pop("VISUAL", None)
        env.pop("EDITOR", None)
        if plan is not None:
            plan_file = self.path("plan.txt")
            with open(plan_file, "w", encoding="utf-8") as f:
                # A first pause, as any user makes: the pad records the file's first state
                # right after it starts the editor, and a save within that moment would
                # be taken for the first state.
                f.write(plan_text(["wait 1"] + plan))
            env["ONDIX_FAKE_EDITOR_PLAN"] = plan_file
        return env

    def ondix(self, *args, input=None, plan=None, timeout=90):
        return subprocess.run([self.exe] + list(args), input=input, capture_output=True,
                              text=True, env=self.run_env(plan), cwd=self.work,
                              timeout=timeout,
                              stdin=None if input is not None else subprocess.DEVNULL)

    def edit(self, *steps):
        """Runs edit with the stand-in editor doing `steps`; gives the completed run."""
        r = self.ondix("edit", plan=list(steps))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(os.listdir(self.tmp), [], "the temporary file is gone")
        return r

    def launch(self, *words):
        r = self.ondix("sox", *words)
        self.assertEqual(r.stdout + r.stderr, "", words)

    def initial_text(self):
        copy = self.path("initial.txt")
        self.edit(f"copy {copy}", "exit 0")
        with open(copy, encoding="utf-8") as f:
            return f.read()

    def lines(self):
        """The repeater lines of the editor text, as the editor shows them now."""
        return [l for l in self.initial_text().splitlines() if l and not l.startswith("#")]

    def saved_as(self, text):
        return ["set " + escaped(text), "save lf"]



@unittest.skipUnless(AVAILABLE and HAS_EDITOR,
                     "needs the posix build, the stand-in editor, PulseAudio and SoX")
class EditOnLinux(SoXOnPulseAudio):

    def test_text_shows_header_and_named_lines(self):
        self.assertEqual(self.initial_text(), HEADER + "\n\n\n")
        # While the editor runs, the pad's file is a private ".txt" file in the
        # temporary folder; afterwards it is gone (edit() checks that).
        go = self.path("go")
        proc = subprocess.Popen([self.exe, "edit"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, cwd=self.work,
                                env=self.run_env([f"signal {self.path('open')}",
                                                  f"wait-for {go}", "exit 0"]))
        end = time.time() + 30
        while not os.path.exists(self.path("open")) and time.time() < end:
            time.sleep(0.1)
        files = os.listdir(self.tmp)
        open(go, "w").close()
        proc.communicate(timeout=60)
        self.assertEqual(len(files), 1, files)
        self.assertTrue(files[0].startswith("ondix-repeaters-"), files)
        self.assertTrue(files[0].endswith(".txt"), files)
        self.assertEqual(os.listdir(self.tmp), [])
        self.launch(MON1, SINK2, ":desk", "vol", "0.5")
        self.launch(MON1, SINK3)
        text = self.initial_text()
        self.assertTrue(text.startswith(HEADER + "\n"), text)
        self.assertTrue(text.endswith("\n\n") and not text.endswith("\n\n\n"), repr(text))
        lines = [l.rstrip() for l in text[len(HEADER) + 1:].splitlines() if l]
        self.assertCountEqual(lines, [f"desk: SoX {MON1} {SINK2} vol 0.5",
                                      f"SoX {MON1} {SINK3}"])

    def test_delete_add_and_change_lines(self):
        self.launch(MON1, SINK2, ":desk")
        self.launch(MON1, SINK3)
        before = marked()
        desk_pid = [p for p, n in before.items() if n == "desk"][0]
        text = self.initial_text()
        unnamed = [l for l in text.splitlines() if l.startswith("SoX")][0]
        desk = [l for l in text.splitlines() if l.startswith("desk:")][0]
        # One save: the unnamed line deleted, the named one's destination changed, a new
        # line typed with its name in front.
        new_text = (text.replace(unnamed + "\n", "")
                    .replace(desk, desk.replace(SINK2, SINK3))
                    + f"hall: SoX {MON1} {SINK2}\n")
        r = self.edit(*self.saved_as(new_text), "wait 1.5", "exit 0")
        out = flat(r.stdout)
        self.assertRegex(out, r"Update \w{3} \w{3} [ \d]?\d \d\d:\d\d:\d\d \d{4}:")
        self.assertEqual(out.count("Update "), 1, out)
        self.assertIn(f"Closing SoX {MON1} {SINK3}", out)
        self.assertIn(f"Closing SoX {MON1} {SINK2} :desk", out)
        self.assertIn(f"Running SoX {MON1} {SINK3} :desk", out)
        self.assertIn(f"Running SoX {MON1} {SINK2} :hall", out)
        # Closes come before launches.
        self.assertLess(out.index("Closing"), out.index("Running"))
        self.assertEqual(failure_lines(r), [])
        after = marked()
        self.assertCountEqual(after.values(), ["desk", "hall"])
        self.assertNotIn(desk_pid, after)
        user = self.read_user()
        self.assertIn("[[hall]]", user)
        desk_section = user[user.index("[[desk]]"):].split("[[")[1]
        self.assertIn(f"Output = {SINK3}", desk_section)

    def test_bang_on_a_sox_line_is_refused_and_nothing_else_happens(self):
        self.launch(MON1, SINK2, ":desk")
        pid = list(marked())[0]
        text = self.initial_text()
        r = self.edit(*self.saved_as(text.replace("desk:", "!desk:")), "wait 1.5", "exit 0")
        out = flat(r.stdout + r.stderr)
        self.assertIn(f"Cannot stop or start SoX {MON1} {SINK2} :desk: a SoX repeater runs "
                      "until it is closed", out)
        # The refusal is the one line that is neither a step nor the editor's.
        self.assertEqual(len(failure_lines(r)), 1, r.stdout + r.stderr)
        self.assertNotIn("setRunning", out)
        self.assertNotIn("Stopping", out)
        self.assertNotIn("Closing", r.stdout)
        self.assertNotIn("Running SoX", r.stdout)
        self.assertEqual(list(marked()), [pid])

    def test_a_new_sox_line_to_stop_is_refused_before_its_launch_and_in_a_dry_run(self):
        setup = self.path("setup.txt")
        with open(setup, "w", encoding="utf-8") as f:
            f.write(f"!desk: SoX {MON1} {SINK2}\nhall: SoX {MON1} {SINK3}\n")
        cannot = (f"Cannot stop or start SoX {MON1} {SINK2} :desk: a SoX repeater runs until "
                  "it is closed")
        for dry in (True, False):
            with self.subTest(dry_run=dry):
                r = self.ondix("apply", *(["--dry-run"] if dry else []), setup)
                out = flat(r.stdout + r.stderr)
                self.assertIn(cannot, out)
                self.assertNotIn("and stop", out)
                self.assertNotIn("setRunning", out)
                self.assertNotEqual(r.returncode, 0, out)
                self.assertEqual(sorted(marked().values()), [] if dry else ["hall"])

    def test_saves_of_comments_and_spacing_do_nothing(self):
        self.launch(MON1, SINK2, ":desk")
        pid = list(marked())[0]
        text = self.initial_text()
        line = [l for l in text.splitlines() if l.startswith("desk:")][0]
        respaced = "\t" + line.replace("desk:", "desk:  ") + "   # a note\n"
        changed = (text.replace(HEADER, "; my own header\n")
                   .replace(line + "\n", respaced) + "\n\n# more\n")
        r = self.edit(*self.saved_as(changed), "wait 1.5",
                      *self.saved_as(changed + "; again\n"), "wait 1.5", "exit 0")
        self.assertNotIn("Update", r.stdout)
        self.assertEqual(failure_lines(r), [])
        self.assertEqual(list(marked()), [pid])

    def test_a_save_just_before_the_editor_ends_is_applied(self):
        text = self.initial_text()
        r = self.edit(*self.saved_as(text + f"SoX {MON1} {SINK2} :late\n"), "exit 0")
        self.assertIn(f"Running SoX {MON1} {SINK2} :late", flat(r.stdout))
        self.assertEqual(list(marked().values()), ["late"])

    def test_two_saves_each_under_a_heading_of_their_own(self):
        text = self.initial_text()
        first = text + f"SoX {MON1} {SINK2} :one\n"
        second = first + f"SoX {MON1} {SINK3} :two\n"
        r = self.edit(*self.saved_as(first), "wait 1.5", *self.saved_as(second), "wait 1.5",
                      "exit 0")
        out = flat(r.stdout)
        self.assertEqual(out.count("Update "), 2, out)
        self.assertLess(out.index(":one"), out.rindex("Update "))
        self.assertGreater(out.index(":two"), out.rindex("Update "))
        self.assertCountEqual(marked().values(), ["one", "two"])

    def test_unclosed_quote_fails_its_line_only(self):
        self.launch(MON1, SINK2, ":keep")
        text = self.initial_text()
        new_text = text + f'SoX "{MON1} {SINK3} :broken\nSoX {MON1} {SINK3} :good\n'
        r = self.edit(*self.saved_as(new_text), "wait 1.5", "exit 0")
        out = flat(r.stdout + r.stderr)
        self.assertIn("Running SoX", out)
        self.assertIn(":good", out)
        self.assertRegex(out, r"(?i)quot")  # the splitting failure names the quote
        self.assertCountEqual(marked().values(), ["keep", "good"])

    def test_a_launch_that_would_ask_fails_with_a_message(self):
        text = self.initial_text()
        # "ondix_test_sink" is part of every sink's name: a choice would be needed.
        r = self.edit(*self.saved_as(text + f"SoX {MON1} ondix_test_sink\n"), "wait 1.5",
                      "exit 0")
        out = flat(r.stdout + r.stderr)
        self.assertIn("would need a choice among", out)
        self.assertNotIn("Selection", out)
        self.assertEqual(marked(), {})

    def test_an_editor_that_dies_ends_the_edit_cleanly(self):
        text = self.initial_text()
        r = self.ondix("edit", plan=self.saved_as(text + f"SoX {MON1} {SINK2} :saved\n")
                       + ["wait 1.5", "crash"])
        self.assertEqual(os.listdir(self.tmp), [])
        self.assertIn("Running SoX", flat(r.stdout))
        self.assertEqual(list(marked().values()), ["saved"])
        # The program goes on: the next command works.
        self.assertIn("Loaded repeaters (1):", self.ondix("ls").stdout)

    def test_a_file_deleted_while_editing_ends_the_edit_with_a_message(self):
        self.launch(MON1, SINK2, ":keep")
        pid = list(marked())[0]
        started = time.monotonic()
        r = self.ondix("edit", plan=["wait 1", "delete", "wait 30", "exit 0"])
        self.assertLess(time.monotonic() - started, 20, "the editor was ended")
        self.assertEqual(r.returncode, 2, "a failed command")
        self.assertRegex(flat(r.stderr), r"(?i)\.txt: .*(gone|no such file|not found)")
        self.assertEqual(list(marked()), [pid], "nothing was closed")
        self.assertEqual(os.listdir(self.tmp), [])

    def test_each_stop_signal_ends_the_editor_and_deletes_the_file(self):
        def editors():
            found = []
            for entry in os.listdir("/proc"):
                try:
                    with open(f"/proc/{entry}/cmdline", "rb") as f:
                        words = f.read().split(b"\0")
                except (OSError, ValueError):
                    continue
                if EDITOR.encode() in words:
                    found.append(int(entry))
            return found

        def kill_editors():
            for pid in editors():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        self.addCleanup(kill_editors)

        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                started = self.path(f"started-{sig.name}")
                proc = subprocess.Popen([self.exe, "edit"], cwd=self.work,
                                        env=self.run_env([f"signal {started}", "wait 60",
                                                          "exit 0"]),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
                try:
                    end = time.monotonic() + 30
                    while not os.path.exists(started) and time.monotonic() < end:
                        time.sleep(0.05)
                    self.assertTrue(os.path.exists(started), "the editor started")
                    self.assertEqual(len(os.listdir(self.tmp)), 1, "the pad file is there")
                    self.assertTrue(editors())
                    proc.send_signal(sig)
                    out, _ = proc.communicate(timeout=30)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                self.assertEqual(os.listdir(self.tmp), [], out)
                end = time.monotonic() + 10
                while editors() and time.monotonic() < end:
                    time.sleep(0.05)
                self.assertEqual(editors(), [], "the editor was ended")
                if sig != signal.SIGINT:  # Ctrl+C ends the command; the others the program
                    self.assertEqual(proc.returncode, 128 + sig, out)

    def test_editor_values_with_arguments_run_as_command_lines(self):
        """$EDITOR and `editor` hold command lines ("code --wait"), as git reads them; a
        program whose path holds a blank runs as it is; the pad file's name is never read
        by the shell, even where the temporary folder's name holds shell syntax."""
        odd_tmp = os.path.join(self.work, "tmp 'q' $HOME;`x`")
        os.makedirs(odd_tmp)
        blank_dir = os.path.join(self.work, "my tools")
        os.makedirs(blank_dir)
        blank_editor = os.path.join(blank_dir, "editor")
        shutil.copy2(EDITOR, blank_editor)
        words = self.path("words.txt")
        copy = self.path("copy.txt")
        cases = [
            # (editor in [Global], $VISUAL, $EDITOR, the words before the file)
            (None, None, f"{EDITOR} --flag 'two words'", ["--flag", "two words"]),
            (None, f"{EDITOR} -u NONE", "vi", ["-u", "NONE"]),
            (f"{EDITOR} --wait", None, "vi", ["--wait"]),
            (blank_editor, None, None, []),
            (None, None, blank_editor, []),
        ]
        for configured, visual, editor, expected in cases:
            with self.subTest(configured=configured, visual=visual, editor=editor):
                for f in (words, copy):
                    if os.path.exists(f):
                        os.remove(f)
                with open(self.user_file, "w", encoding="utf-8") as f:
                    f.write("[Global]\neditorTerminal = no\n"
                            + (f"editor = {configured}\n" if configured else ""))
                env = self.run_env([f"args {words}", f"copy {copy}", "exit 0"])
                env["TMPDIR"] = odd_tmp
                for name, value in (("VISUAL", visual), ("EDITOR", editor)):
                    if value is not None:
                        env[name] = value
                r = subprocess.run([self.exe, "edit"], capture_output=True, text=True,
                                   env=env, cwd=self.work, timeout=90,
                                   stdin=subprocess.DEVNULL)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertNotIn("exit status", r.stdout + r.stderr)
                with open(words, encoding="utf-8") as f:
                    self.assertEqual(f.read().splitlines(), expected)
                with open(copy, encoding="utf-8") as f:
                    self.assertTrue(f.read().startswith(HEADER), "the editor read the pad")
                self.assertEqual(os.listdir(odd_tmp), [], "the temporary file is gone")

    def test_terminal_editor_without_a_terminal_is_refused(self):
        self.write_user()  # editorTerminal left out: yes on Linux
        r = self.ondix("edit", plan=[f"signal {self.path('started')}", "exit 0"])
        self.assertIn("editorTerminal = no", flat(r.stdout + r.stderr))
        self.assertFalse(os.path.exists(self.path("started")), "no editor was started")

    def test_terminal_editor_output_is_held_until_it_ends(self):
        text = self.initial_text()
        self.write_user()  # editorTerminal left out: yes on Linux
        go = self.path("go")
        plan = (self.saved_as(text + f"SoX {MON1} {SINK2} :held\n")
                + ["wait 1.5", f"signal {self.path('saved')}", f"wait-for {go}", "exit 0"])
        env = self.run_env(plan)
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(self.work)
                os.execve(self.exe, [self.exe, "edit"], env)
            finally:
                os._exit(127)
        self.addCleanup(lambda: os.close(fd))
        output = b""

        def read_for(seconds):
            nonlocal output
            end = time.time() + seconds
            while time.time() < end:
                ready, _, _ = select.select([fd], [], [], 0.1)
                if ready:
                    try:
                        chunk = os.read(fd, 4096)
                    except OSError:
                        return False
                    if not chunk:
                        return False
                    output += chunk
            return True

        end = time.time() + 30
        while not os.path.exists(self.path("saved")) and time.time() < end:
            read_for(0.2)
        read_for(1.0)
        self.assertEqual(list(marked().values()), ["held"], "the save was applied")
        self.assertNotIn(b"Running", output, "nothing written while the editor runs")
        self.assertNotIn(b"Update", output)
        open(go, "w").close()
        while read_for(0.5):
            pass
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        text_out = flat(output.decode("utf-8", "replace"))
        self.assertIn("Editing repeaters, close editor to resume Ondix...", text_out)
        self.assertIn(f"Running SoX {MON1} {SINK2} :held", text_out)
        self.assertLess(text_out.index("Update"), text_out.index("Running"))



@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class ApplyOnLinux(SoXOnPulseAudio):
    def write_setup(self, text, name="setup.txt"):
        path = self.path(name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_apply_from_nothing_to_three_then_to_two_with_one_changed(self):
        setup = self.write_setup(f"# three repeaters\n"
                                 f"one: SoX {MON1} {SINK2}\n"
                                 f"SoX {MON1} {SINK3} :two\n"
                                 f"three: SoX {SINK2}.monitor {SINK3} vol 0.5\n")
        r = self.ondix("apply", setup)
        self.assertEqual((r.returncode, r.stderr), (0, ""), r.stdout)
        self.assertCountEqual(marked().values(), ["one", "two", "three"])
        by_name = {n: p for p, n in marked().items()}

        # The same file again changes nothing.
        r = self.ondix("apply", setup)
        self.assertEqual(r.returncode, 0)
        self.assertIn("Nothing to change", r.stdout)
        self.assertEqual({n: p for p, n in marked().items()}, by_name)

        setup = self.write_setup(f"one: SoX {MON1} {SINK2}\n"
                                 f"two: SoX {MON1} {SINK2}\n")
        dry = self.ondix("apply", "--dry-run", setup)
        self.assertEqual(dry.returncode, 0, dry.stdout + dry.stderr)
        out = flat(dry.stdout)
        self.assertIn(f"Would close SoX {MON1} {SINK3} :two", out)
        self.assertIn(f"Would close SoX {SINK2}.monitor {SINK3} vol 0.5 :three", out)
        self.assertIn(f"Would run SoX {MON1} {SINK2} :two", out)
        self.assertNotIn("one", out)
        self.assertEqual({n: p for p, n in marked().items()}, by_name, "a dry run does nothing")

        r = self.ondix("apply", setup)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        now = {n: p for p, n in marked().items()}
        self.assertCountEqual(now, ["one", "two"])
        self.assertEqual(now["one"], by_name["one"], "an unchanged line is left alone")
        self.assertNotEqual(now["two"], by_name["two"])
        self.assertIn(f"Output = {SINK2}", self.read_user().split("[[two]]")[1].split("[[")[0])

    def test_apply_a_failing_line_gives_a_non_zero_status_after_the_others(self):
        setup = self.write_setup(f"SoX {MON1} {SINK2} :first\n"
                                 f"SoX {MON1} no_such_sink_anywhere :bad\n"
                                 f"SoX {MON1} {SINK3} :last\n")
        r = self.ondix("apply", setup)
        self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("1 of 3 changes failed", flat(r.stdout))
        self.assertCountEqual(marked().values(), ["first", "last"])
        # At the prompt the failure ends nothing: the next line runs.
        r = self.ondix(input=f"apply {setup}\nprint still here\n")
        self.assertIn("1 of 1 changes failed", flat(r.stdout))
        self.assertIn("still here", r.stdout)

    def test_apply_launches_together_and_a_line_whose_sox_ends_at_once_fails_alone(self):
        # The broken line's SoX starts and ends at once: only the shared check after all
        # the launches finds it gone.
        setup = self.write_setup(f"a: SoX {MON1} {SINK2}\n"
                                 f"broken: SoX {MON1} {self.work}/no/such/folder/take.wav\n"
                                 f"b: SoX {MON1} {SINK3}\n"
                                 f"c: SoX {SINK2}.monitor {SINK3}\n")
        r = self.ondix("apply", setup)
        out = flat(r.stdout)
        self.assertNotEqual(r.returncode, 0, out)
        self.assertIn("1 of 4 changes failed", out)
        # (The path may be wrapped at a hyphen of its own.)
        self.assertRegex(out, r"Cannot run SoX .*take\.wav :broken: SoX process run failure")
        self.assertCountEqual(marked().values(), ["a", "b", "c"])
        self.assertIn("[[a]]", self.read_user())
        self.assertNotIn("[[broken]]", self.read_user(), "a failed launch is not saved")
        # The same file again: only the broken line is tried, and fails again.
        r = self.ondix("apply", setup)
        self.assertIn("1 of 1 changes failed", flat(r.stdout))
        self.assertCountEqual(marked().values(), ["a", "b", "c"])

    def test_apply_closes_every_removed_line_together(self):
        """Stand-ins for SoX that end only once all of them have been asked to: closed one
        after the other, each would wait in vain until it is killed."""
        fake = os.path.join(FIXTURES, "closing", "sox")
        if not os.access(fake, os.X_OK):
            self.skipTest("the closing stand-in is not built: " + fake)
        self.write_user(f"SoXPath = {os.path.dirname(fake)}\n")
        marks = self.path("marks")
        os.makedirs(marks)
        count = 4
        env = dict(self.run_env(), ONDIX_CLOSING_DIR=marks, ONDIX_CLOSING_COUNT=str(count))
        lines = "".join(f"SoX -n {marks}/stand{i}.wav\n" for i in range(count))
        run = lambda text: subprocess.run([self.exe, "apply", "-"], input=text, env=env,
                                          cwd=self.work, capture_output=True, text=True,
                                          timeout=90)
        r = run(lines + f"SoX -n {marks}/kept.wav\n")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(len(marked()), count + 1)
        r = run(f"SoX -n {marks}/kept.wav\n")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(flat(r.stdout).count("Closing"), count)
        self.assertEqual(len(marked()), 1)
        clean = [n for n in os.listdir(marks) if n.startswith("clean-")]
        self.assertEqual(len(clean), count, "killed rather than ended: " + r.stdout)

    def test_apply_reads_standard_input_and_refuses_bad_use(self):
        r = self.ondix("apply", "-", input=f"piped: SoX {MON1} {SINK2}\n")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(list(marked().values()), ["piped"])
        r = self.ondix("apply", "-", input="# nothing\n")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(marked(), {}, "an empty setup closes everything")
        for args in (["apply"], ["apply", self.path("missing.txt")], ["apply", "--force", "x"],
                     ["apply", "a", "b"]):
            r = self.ondix(*args)
            self.assertNotEqual(r.returncode, 0, args)
            self.assertNotEqual(r.stdout + r.stderr, "", args)
        setup = self.write_setup("+ continues nothing\n")
        r = self.ondix("apply", setup)
        self.assertNotEqual(r.returncode, 0)


if __name__ == "__main__":
    unittest.main()
