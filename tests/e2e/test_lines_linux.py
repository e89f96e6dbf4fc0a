"""Repeater lines on Linux with real SoX repeaters on a private PulseAudio server: every
line Ondix writes for a repeater (the editor's line, info --json's command) reads back to
the same repeater through the prompt, apply and watch, for names with blanks, quotes and
backslashes; apply of an unchanged file with quoted words changes nothing; one name on two
lines is refused with both line numbers; watch finds the endpoints of a line whose options
stand before them."""
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import threading
import time
import unittest

import pulsefixture
from watchfixture import Watcher

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
EDITOR = os.path.join(FIXTURES, "editor", "editor")
NEEDED = ("pulseaudio", "pactl", "sox")
AVAILABLE = (TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)
             and os.path.exists(EDITOR))

SINK1, SINK2, SINK3 = "ondix_test_sink_1", "ondix_test_sink_2", "ondix_test_sink_3"
MON1, MON2 = SINK1 + ".monitor", SINK2 + ".monitor"

# Names whose lines need quoting: a blank, a double quote, an apostrophe, a backslash.
ODD_NAMES = ["my desk", 'dq"x', "Bob's", "back\\slash", "x #y"]


SERVER = {}  # the class's PULSE_SERVER, once it runs


def on_our_server(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return ("PULSE_SERVER=" + SERVER["value"]).encode() in f.read().split(b"\0")
    except OSError:
        return False


def marked():
    """{repeater name: pid} of the SoX processes carrying our marker that use this class's
    sound server (other test runs may have repeaters of their own)."""
    return {name: pid for pid, name in pulsefixture.marked_sox().items() if on_our_server(pid)}


def quoted(word):
    """A word as typed at the prompt: in double quotes, \\ and " escaped."""
    return '"' + word.replace("\\", "\\\\").replace('"', '\\"') + '"'


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio, SoX and the stand-in editor")
class LinesOnPulseAudio(pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-lines-"

    def setUp(self):
        SERVER["value"] = self.env.get("PULSE_SERVER", "")
        super().setUp()
        self.tmp = os.path.join(self.work, "tmp")
        os.makedirs(self.tmp)
        with open(self.user_file, "w", encoding="utf-8") as f:
            f.write(f"[Global]\neditor = {EDITOR}\neditorTerminal = no\n")
        self.addCleanup(self.kill_repeaters)

    def kill_repeaters(self):
        pulsefixture.kill(marked().values())

    def path(self, name):
        return os.path.join(self.work, name)

    def ondix(self, *args, input=None, plan=None):
        env = dict(self.env, TMPDIR=self.tmp)
        if plan is not None:
            plan_file = self.path("plan.txt")
            with open(plan_file, "w", encoding="utf-8") as f:
                f.write("".join(s + "\n" for s in ["wait 1"] + plan))
            env["ONDIX_FAKE_EDITOR_PLAN"] = plan_file
        return subprocess.run([self.exe, *args], input=input, capture_output=True, text=True,
                              env=env, cwd=self.work, timeout=120,
                              stdin=None if input is not None else subprocess.DEVNULL)

    def prompt(self, *lines):
        """Commands typed at the prompt, one a line."""
        return self.ondix(input="".join(l + "\n" for l in lines))

    def editor_lines(self):
        """The repeater lines the editor shows now."""
        copy = self.path("shown.txt")
        r = self.ondix("edit", plan=[f"copy {copy}", "exit 0"])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(copy, encoding="utf-8") as f:
            return [l for l in f.read().splitlines() if l and not l.startswith("#")]

    def apply(self, text, *options):
        path = self.path("setup.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return self.ondix("apply", *options, path)

    def close_all(self):
        if marked():
            self.prompt("close all")
        self.assertTrue(self.wait_for(lambda: not marked()), marked())

    def test_every_line_written_for_an_odd_name_brings_the_same_repeater_back(self):
        for name in ODD_NAMES:
            with self.subTest(name=name):
                r = self.prompt(f'sox "|exec sleep 900" -n {quoted(":" + name)}')
                self.assertIn(name, marked(), r.stdout + r.stderr)
                shown = self.editor_lines()
                self.assertEqual(len(shown), 1, shown)
                line = shown[0]
                r = self.prompt(f"info --json {quoted(name)}")
                command = json.loads(r.stdout[r.stdout.index("{"):r.stdout.rindex("}") + 1])[
                    "command"]

                # The editor's line, applied: the same repeater, and applying again
                # changes nothing.
                self.close_all()
                r = self.apply(line + "\n")
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn(name, marked(), line + "\n" + r.stdout + r.stderr)
                pid = marked()[name]
                r = self.apply(line + "\n", "--dry-run")
                self.assertNotIn("Would", r.stdout, line)
                r = self.apply(line + "\n")
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertEqual(marked().get(name), pid, line + "\n" + r.stdout)
                self.assertEqual(self.editor_lines(), [line])

                # info --json's command, typed at the prompt.
                self.close_all()
                r = self.prompt(command)
                self.assertIn(name, marked(), command + "\n" + r.stdout + r.stderr)
                self.close_all()

                # The editor's line, watched.
                path = self.path("watched.txt")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(line + "\n")
                w = Watcher(self.exe, path, self.env, self.work)
                try:
                    event = w.expect(r"^(launched|backing off|cannot)")
                    self.assertTrue(event.startswith("launched "), event)
                    self.assertIn(name, marked())
                finally:
                    w.stop(signal.SIGTERM)
                self.close_all()

    def test_apply_of_an_unchanged_file_with_quoted_words_changes_nothing(self):
        text = (f'q: SoX {MON1} {SINK2} vol "0.5"\n'
                f"r: SoX {MON2} {SINK3} vol '0.5'\n"
                f'"b\\\\s": SoX {MON1} {SINK3} -D vol 0.5\n'
                f"SoX --buffer 4096 {MON2} {SINK1} vol 0.5 :o\n")
        r = self.apply(text)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(set(marked()), {"q", "r", "b\\s", "o"}, r.stdout + r.stderr)
        before = marked()
        for _ in range(3):
            r = self.apply(text, "--dry-run")
            self.assertNotIn("Would", r.stdout)
            r = self.apply(text)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(r.stdout, "Nothing to change\n")
        self.assertEqual(marked(), before)

    def test_one_name_on_two_lines_is_refused_with_both_line_numbers(self):
        text = (f"# two of one name\n"
                f"a: SoX {MON1} {SINK2}\n"
                f"\n"
                f"SoX {MON2} {SINK3} :a\n"
                f"b: SoX {MON1} {SINK3}\n")
        r = self.apply(text)
        out = r.stdout + r.stderr
        self.assertEqual(r.returncode, 1, out)
        self.assertIn("Line 4 names the repeater 'a' that line 2 names already", out)
        self.assertEqual(sorted(marked()), ["a", "b"], out)
        r = self.ondix("info", "--json", "a")
        self.assertEqual(json.loads(r.stdout)["command"], f"SoX {MON1} {SINK2} :a")

        path = self.path("watched.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        w = Watcher(self.exe, path, self.env, self.work)
        try:
            w.expect(r"^Line 4 names the repeater 'a' that line 2 names already")
        finally:
            w.stop(signal.SIGTERM)

    def test_watch_finds_the_endpoints_behind_leading_options(self):
        sink = "ondix_lines_late_sink"
        path = self.path("watched.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"SoX --buffer 4096 -D {MON1} {sink} vol 0.5 :late\n")
        w = Watcher(self.exe, path, self.env, self.work)
        self.addCleanup(w.stop)
        w.expect(rf"^waiting for device {sink} \(late\)$")
        self.assertNotIn("late", marked())
        r = subprocess.run(["pactl", "load-module", "module-null-sink", f"sink_name={sink}"],
                           env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        module = r.stdout.strip()
        self.addCleanup(subprocess.run, ["pactl", "unload-module", module], env=self.env,
                        timeout=30)
        w.expect(rf"^relaunched late \(device back: {sink}\)$|^launched late$")
        self.assertTrue(self.wait_for(lambda: "late" in marked()))


if __name__ == "__main__":
    unittest.main()
