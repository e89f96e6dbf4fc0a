"""Repeater lines in the Windows build under Wine, against the stand-in Audio Repeaters:
apply of an unchanged file of MME and KS lines (options first and last, names in front and
at the end) restarts no window, however often it runs, and its dry run has nothing to do;
info --json's command relaunches a repeater whose name holds a blank or a double quote;
watch takes the line of a name with a blank and keeps its repeater without retries."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import winfixture
from winfixture import BIN, RUNNER, STAND_INS, host_path

AVAILABLE = winfixture.available(*STAND_INS)
STAMP = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$")

SETUP = ("o1: MME /BufferMs:50 l1 mapper\n"
         "o2: MME l1 mapper /BufferMs:50\n"
         "p: MME l2 mapper\n"
         "KS v1 v2 :r\n")


@unittest.skipUnless(AVAILABLE, "needs the Windows build, its stand-in Audio Repeaters and "
                                "(under Wine) a display")
class LinesOnWindows(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ondix-lineswin-")
        self.prog = os.path.join(self.root, "prog")
        self.vacdir = os.path.join(self.root, "vac folder")
        os.makedirs(self.vacdir)
        self.exe = winfixture.portable_copy(self.prog)
        for p in STAND_INS:
            shutil.copy2(p, self.vacdir)
        winfixture.write_user(self.prog, "[Global]\nVACPath = %s\n" % host_path(self.vacdir))
        self.env = dict(os.environ)
        self.env.pop("ONDIX_FAKE_VAC_MODE", None)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.addCleanup(winfixture.kill_from, self.vacdir, "audiorepeater")

    def windows(self):
        return winfixture.pids_from(self.vacdir, "audiorepeater")

    def ondix(self, *args):
        return winfixture.run_program_status(self.exe, args, cwd=self.root, env=self.env)

    def prompt(self, *lines):
        """Commands typed at the prompt, one a line; the output."""
        typed = os.path.join(self.root, "typed.txt")
        with open(typed, "w", newline="\r\n", encoding="utf-8") as f:
            f.write("".join(l + "\n" for l in lines))
        with open(typed, "rb") as stdin, tempfile.TemporaryFile(dir=self.root) as out:
            subprocess.run(RUNNER + [self.exe], stdin=stdin, stdout=out,
                           stderr=subprocess.STDOUT, env=self.env, cwd=self.root, timeout=180)
            out.seek(0)
            return out.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def apply(self, text, *options):
        path = os.path.join(self.root, "setup.txt")
        with open(path, "w", newline="\r\n", encoding="utf-8") as f:
            f.write(text)
        return self.ondix("apply", *options, "setup.txt")  # in the folder it runs in

    def wait_for(self, condition, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if condition():
                return True
            time.sleep(0.5)
        return False

    def test_apply_of_an_unchanged_file_restarts_nothing(self):
        status, out = self.apply(SETUP)
        self.assertEqual(status, 0, out)
        self.assertEqual(len(self.windows()), 4, out)
        first = self.windows()
        for round in range(5):
            status, out = self.apply(SETUP, "--dry-run")
            self.assertEqual(status, 0, out)
            self.assertNotIn("Would", out, f"dry run {round}")
            status, out = self.apply(SETUP)
            self.assertEqual(status, 0, out)
            self.assertNotIn("Closing", out, f"apply {round}")
            self.assertNotIn("Running", out, f"apply {round}")
            self.assertEqual(self.windows(), first, f"apply {round}")

    def test_info_json_command_relaunches_names_with_blanks_and_quotes(self):
        for name in ["two words", 'dq"x']:
            with self.subTest(name=name):
                typed = '"' + (":" + name).replace("\\", "\\\\").replace('"', '\\"') + '"'
                self.prompt(f"mme l1 mapper /BufferMs:50 {typed}")
                self.assertTrue(self.wait_for(lambda: len(self.windows()) == 1))
                out = self.prompt("info --json " + typed.replace(":", "", 1))
                command = json.loads(out[out.index("{"):out.rindex("}") + 1])["command"]
                self.prompt("close all")
                self.assertTrue(self.wait_for(lambda: not self.windows()))
                out = self.prompt(command)
                self.assertTrue(self.wait_for(lambda: len(self.windows()) == 1), out)
                out = self.prompt("info --json " + typed.replace(":", "", 1))
                self.assertEqual(json.loads(out[out.index("{"):out.rindex("}") + 1])["command"],
                                 command)
                self.prompt("close all")
                self.assertTrue(self.wait_for(lambda: not self.windows()))

    def test_watch_keeps_the_line_of_a_name_with_a_blank(self):
        path = os.path.join(self.root, "rooms.txt")
        with open(path, "w", newline="\r\n", encoding="utf-8") as f:
            f.write('# rooms\n"b b": KS v1 v2\nMME /BufferMs:50 l1 l2 :w\n')
        log = os.path.join(self.root, "watch.log")
        with open(log, "wb") as out:
            p = subprocess.Popen(RUNNER + [self.exe, "watch", host_path(path)], stdout=out,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                 env=self.env, cwd=self.root)

            def events():
                with open(log, "rb") as f:
                    text = f.read().decode("utf-8", "replace").replace("\r\n", "\n")
                return [m.group(1) if (m := STAMP.match(l)) else l for l in text.splitlines()]

            try:
                self.assertTrue(self.wait_for(
                    lambda: {"launched b b", "launched w"} <= set(events()), 90), events())
                # Each line was launched at once, and kept: no retry, no relaunch.
                self.assertFalse([e for e in events() if "backing off" in e or "relaunch" in e],
                                 events())
                self.assertEqual(len(self.windows()), 2, events())
            finally:
                p.kill()
                p.wait()


if __name__ == "__main__":
    unittest.main()
