"""`top` and `volume` on Linux, with a private PulseAudio server, null sinks and real sox:
the live view driven in a pseudo terminal (rows, the meter of a -6 dBFS tone and of
silence, the levels back after the server stopped answering for a while, the keys for volume, mute, stop/start, info and quit, a repeater closed or
launched from outside coming and going, the terminal given back after q, SIGTERM, SIGHUP
and a resize), the plain snapshot when the output is no terminal, and `volume` set, shown,
kept by the server's stream memory across a close and a launch of the same name, and
refused for bad values and for a repeater with no playback stream; one view and one
volume on PipeWire's PulseAudio server."""
import fcntl
import json
import math
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import pipewirefixture
import pulsefixture

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(
    shutil.which(p) for p in ("pulseaudio", "pactl", "sox"))

SINK1, SINK2, SINK3 = "ondix_test_sink_1", "ondix_test_sink_2", "ondix_test_sink_3"
TONE_AMPLITUDE = 0.5
TONE_DB = 20 * math.log10(TONE_AMPLITUDE)
# The end of a row: the level in dBFS, the delay, the volume and the health word.
ROW_TAIL = re.compile(r"(-inf|-?\d+\.\d|n/m)?\s+(?:(\d+) ms|n/m)?\s+(\d+%|mute)?\s+(\S+)$")


class View:
    """`ondix top` in a pseudo terminal of its own, and the frames it drew."""

    def __init__(self, exe, env, cwd, rows=30, columns=120):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
                os.chdir(cwd)
                os.execve(exe, [exe, "top"], env)
            finally:
                os._exit(127)
        self.out = b""
        self.status = None

    def read(self, timeout):
        """Takes in what the program wrote within `timeout`; False once it is gone."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            return False
        self.out += chunk
        return bool(chunk)

    def frame(self):
        """The lines of the last whole frame."""
        text = self.out.decode(errors="replace")
        end = text.rfind("\x1b[J")
        start = text.rfind("\x1b[H", 0, end)
        if end < 0 or start < 0:
            return []
        return text[start + 3:end].replace("\x1b[K", "").split("\r\n")

    def wait_frame(self, condition, what, timeout=20):
        """The first frame for which `condition(lines)` holds; fails with the last one."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            lines = self.frame()
            if lines and condition(lines):
                return lines
            if not self.read(0.2):
                break
        self.fail_with(what)

    def fail_with(self, what):
        raise AssertionError(what + "; last frame:\n" + "\n".join(self.frame()))

    def key(self, text):
        os.write(self.fd, text.encode())

    def resize(self, rows, columns):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def wait_end(self, timeout=20):
        """The exit status once the program has ended (its output read to the end)."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.read(0.2):
                break
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
            self.read(0.1)
        raise AssertionError("top did not end")

    def terminal_settings(self):
        return termios.tcgetattr(self.fd)

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.fd)


def row_of(lines, name):
    """(selected, status, level, delay, volume, health) of the row of `name`, or None."""
    for line in lines[2:]:
        words = line.split()
        if len(words) < 4 or name not in words[:4]:
            continue
        m = ROW_TAIL.search(line.rstrip())
        if not m:
            continue
        selected = line.startswith(">")
        status = words[1] if selected else words[0]
        level = None if m.group(1) in (None, "n/m") else (
            -math.inf if m.group(1) == "-inf" else float(m.group(1)))
        return selected, status, level, m.group(2), m.group(3), m.group(4)
    return None


class TopCase:
    """The view and the volume against one server: `self.env` reaches it, `self.exe` is a
    portable copy of the program."""

    def ondix(self, *args):
        return subprocess.run([self.exe, *args], capture_output=True, text=True, env=self.env,
                              cwd=self.work, timeout=60, stdin=subprocess.DEVNULL)

    def ok(self, *args):
        r = self.ondix(*args)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout

    def tone(self, sink, seconds=60):
        p = subprocess.Popen(["sox", "-q", "-n", "-t", "pulseaudio", sink, "synth",
                              str(seconds), "sine", "440", "vol", str(TONE_AMPLITUDE)],
                             env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (p.kill(), p.wait()))
        return p

    def view(self, rows=30, columns=120):
        v = View(self.exe, self.env, self.work, rows, columns)
        self.addCleanup(v.close)
        return v

    def volume_of(self, name):
        r = self.ondix("ls", "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        found = [o for o in json.loads(r.stdout) if o["name"] == name]
        self.assertEqual(len(found), 1, r.stdout)
        return found[0]["volume"]

    def check_volume_set_shown_and_kept(self, source, sink, launch):
        """`volume` sets and shows the volume, ls --json and info show it, and a close and
        a launch of the same name find it again."""
        self.ok(launch, source, sink, ":desk")
        self.assertEqual(self.ok("volume", "desk"), "desk: 100% (0.0 dB)\n")
        self.assertEqual(self.ok("volume", "desk", "50%"), "desk: 50% (-18.1 dB)\n")
        self.assertEqual(self.ok("volume", "desk", "+3dB"), "desk: 56% (-15.1 dB)\n")
        self.assertEqual(self.ok("volume", "desk", "-6dB"), "desk: 45% (-21.1 dB)\n")
        self.assertEqual(self.ok("volume", "desk", "mute"), "desk: 45% (-21.1 dB), muted\n")
        self.assertEqual(self.ok("volume", "desk", "unmute"), "desk: 45% (-21.1 dB)\n")
        v = self.volume_of("desk")
        self.assertEqual((v["percent"], v["muted"]), (45, False))
        self.assertAlmostEqual(v["db"], -21.1, delta=0.1)
        self.assertIn("Volume 45% (-21.1 dB).\n", self.ok("info", "desk"))
        self.ok("close", "desk")
        self.ok("launch", "desk")
        self.assertEqual(self.ok("volume", "desk"), "desk: 45% (-21.1 dB)\n")
        self.ok("close", "desk")


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class TopAndVolume(TopCase, pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-top-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        r = subprocess.run(["pactl", "load-module", "module-stream-restore"], env=cls.env,
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            cls.tearDownClass()
            raise unittest.SkipTest("module-stream-restore does not load: " + r.stderr)

    def setUp(self):
        super().setUp()
        self.addCleanup(self.close_all)

    def close_all(self):
        if pulsefixture.marked_sox() or '"Loop"' in self.ondix("ls", "--json").stdout:
            self.ondix("close", "all")

    def test_the_view_meters_acts_on_keys_and_follows_repeaters_from_outside(self):
        self.ok("sox", SINK1 + ".monitor", SINK2, ":deskview")
        view = self.view()
        # A frame whose meter read no peak (the server late under load) shows no level:
        # the frame checked is one that says silent with a level read.
        lines = view.wait_frame(
            lambda l: (row_of(l, "deskview") or [0] * 6)[5] == "silent"
            and row_of(l, "deskview")[2] is not None, "desk never read silent with a level")
        self.assertIn("1 repeater", lines[0])
        self.assertIn("Source -> destination", lines[1])
        selected, status, level, delay, volume, _ = row_of(lines, "deskview")
        self.assertEqual((selected, status, volume), (True, "Running", "100%"))
        self.assertLess(level, -60)
        # The delay is what the server tells of the streams' buffers at that moment: it is
        # there, but may be 0 ms when they are empty (as they are now and then on null sinks).
        self.assertIsNotNone(delay, "no delay shown")
        self.assertIn("q quit", lines[-1])

        self.tone(SINK1)
        # (A stream just started may read late until its buffers settle.)
        lines = view.wait_frame(
            lambda l: abs(((row_of(l, "deskview") or [0] * 6)[2] or -99) - TONE_DB) <= 3
            and (row_of(l, "deskview") or [0] * 6)[5] != "late",
            "the meter never showed the tone's level with a settled delay")
        self.assertEqual(row_of(lines, "deskview")[5], "ok")
        self.assertIn("█", next(line for line in lines if " deskview " in line))

        # Volume down by 5 points, mute and unmute: the server has them at once.
        view.key("-")
        view.wait_frame(lambda l: row_of(l, "deskview")[4] == "95%", "- did not lower the volume")
        self.assertEqual(self.volume_of("deskview")["percent"], 95)
        view.key("m")
        view.wait_frame(lambda l: row_of(l, "deskview")[4] == "mute", "m did not mute")
        self.assertTrue(self.volume_of("deskview")["muted"])
        view.wait_frame(lambda l: row_of(l, "deskview")[2] == -math.inf, "muted sound still metered")
        view.key("m")
        view.wait_frame(lambda l: row_of(l, "deskview")[4] == "95%", "m did not unmute")
        # A SoX repeater cannot stop: the view says so, as stop does.
        view.key(" ")
        view.wait_frame(lambda l: any("SoX" in x and "stop" in x.lower() for x in l[3:-1]),
                        "space on a SoX repeater said nothing")

        # A loop launched from outside appears; stop and start it with space.
        self.ok("loop", SINK1 + ".monitor", SINK3, ":ring")
        view.wait_frame(lambda l: row_of(l, "ring") is not None, "the new loop never appeared")
        view.key("j")
        view.wait_frame(lambda l: row_of(l, "ring")[0], "j did not select the next row")
        view.key(" ")
        view.wait_frame(lambda l: row_of(l, "ring")[1] == "Stopped", "space did not stop it")
        self.assertRegex(self.ok("ls"), r"Stopped +Loop +ring")
        view.key(" ")
        view.wait_frame(lambda l: row_of(l, "ring")[1] == "Running", "space did not start it")
        view.key("i")
        view.wait_frame(lambda l: any("Volume 100% (0.0 dB)." in x for x in l),
                        "i did not show the info")

        view.key("\x1b[A")
        view.wait_frame(lambda l: row_of(l, "deskview")[0], "Up did not select the row above")

        # Closed from outside: its row goes.
        self.ok("close", "deskview")
        view.wait_frame(lambda l: row_of(l, "deskview") is None and row_of(l, "ring"),
                        "the closed repeater stayed")
        view.key("q")
        self.assertEqual(view.wait_end(), 0)
        self.assert_terminal_given_back(view)

    def test_levels_come_back_once_the_server_answers_again(self):
        """A request that timed out while the server did not answer (stopped) leaves the
        view without levels only until the server answers again: it then measures again."""
        self.ok("sox", SINK1 + ".monitor", SINK2, ":deskview")
        self.tone(SINK1)
        view = self.view()

        def tone_shown(lines):
            row = row_of(lines, "deskview")
            return bool(row) and row[2] is not None and abs(row[2] - TONE_DB) <= 3

        view.wait_frame(tone_shown, "the meter never showed the tone's level")
        with open(os.path.join(self.pulse_dir, "pid"), encoding="utf-8") as f:
            server = int(f.read())
        os.kill(server, signal.SIGSTOP)
        try:
            view.wait_frame(lambda l: "levels not measured" in l[0],
                            "a server that did not answer was not said", timeout=30)
        finally:
            os.kill(server, signal.SIGCONT)
        lines = view.wait_frame(lambda l: "levels not measured" not in l[0] and tone_shown(l),
                                "the levels never came back", timeout=30)
        self.assertRegex(lines[0], r"^Ondix top: 1 repeater, pulseaudio \d")
        view.key("q")
        self.assertEqual(view.wait_end(), 0)

    def assert_terminal_given_back(self, view):
        self.assertTrue(view.out.endswith(b"\x1b[?25h\x1b[?1049l"), view.out[-40:])
        lflag = view.terminal_settings()[3]
        for flag in (termios.ICANON, termios.ECHO, termios.ISIG):
            self.assertTrue(lflag & flag, "terminal left without flag %#x" % flag)

    def test_sigterm_and_sighup_end_the_view_and_give_the_terminal_back(self):
        self.ok("sox", SINK1 + ".monitor", SINK2, ":deskview")
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                view = self.view()
                view.wait_frame(lambda l: row_of(l, "deskview") is not None, "no row")
                os.kill(view.pid, sig)
                self.assertEqual(view.wait_end(), 128 + sig)
                self.assert_terminal_given_back(view)
        # The repeater outlives the view.
        self.assertRegex(self.ok("ls"), r"Running +SoX +deskview")

    def test_a_resize_redraws_at_the_new_width_and_escape_ends(self):
        self.ok("sox", SINK1 + ".monitor", SINK2, ":deskview")
        view = self.view(rows=30, columns=120)
        view.wait_frame(lambda l: row_of(l, "deskview") and len(l[1]) > 100, "no wide frame")
        view.resize(12, 60)
        lines = view.wait_frame(lambda l: len(l[1]) <= 60 and row_of(l, "deskview"),
                                "no frame at the new width")
        self.assertTrue(all(len(x) <= 60 for x in lines), lines)
        self.assertLessEqual(len(lines), 12)
        view.key("\x1b")
        self.assertEqual(view.wait_end(), 0)
        self.assert_terminal_given_back(view)

    def test_without_a_terminal_one_plain_snapshot(self):
        self.ok("sox", SINK1 + ".monitor", SINK2, ":snap")
        self.ok("sox", SINK1 + ".monitor", "take.wav", ":rec")
        self.tone(SINK1)
        end = time.monotonic() + 20
        while True:
            r = self.ondix("top")
            self.assertEqual(r.returncode, 0, r.stderr)
            lines = r.stdout.splitlines()
            row = row_of(lines, "snap")
            # (A stream just started may read late until its buffers settle.)
            if row and row[2] is not None and abs(row[2] - TONE_DB) <= 3 and row[5] != "late":
                break
            self.assertLess(time.monotonic(), end, r.stdout)
        self.assertNotIn("\x1b", r.stdout)
        self.assertRegex(lines[0], r"^Ondix top: 2 repeaters, pulseaudio \d")
        self.assertEqual(row[1:2] + row[4:], ("Running", "100%", "ok"))
        # A file has no stream: nothing to meter, no volume.
        rec = next(line for line in lines if " rec " in line)
        self.assertIn("not measured", rec)
        self.assertNotRegex(rec, r"\d+%")

    def test_volume_is_set_shown_and_kept_across_a_close_and_launch(self):
        self.check_volume_set_shown_and_kept(SINK1 + ".monitor", SINK2, "sox")

    def test_a_loop_keeps_its_volume_too(self):
        self.check_volume_set_shown_and_kept(SINK1 + ".monitor", SINK2, "loop")

    def test_bad_volumes_and_repeaters_without_one_are_refused(self):
        self.ok("sox", SINK1 + ".monitor", SINK2, ":plain")
        for word in ("50", "loud", "+5", "-dB", "300%", "1e2%", "nan%", "50 %"):
            r = self.ondix("volume", "plain", word)
            self.assertEqual(r.returncode, 2, word)
            if word == "300%":
                self.assertIn("louder than the most, 200%", r.stderr)
            else:
                self.assertIn("is no volume: give a level (50%, 0dB), a change", r.stderr, word)
        self.assertEqual(self.ok("volume", "plain"), "plain: 100% (0.0 dB)\n")
        self.ok("sox", SINK1 + ".monitor", "take.wav", ":rec")
        r = self.ondix("volume", "rec", "50%")
        self.assertEqual(r.returncode, 2)
        self.assertIn("has no volume: it plays to no sound device", r.stderr)
        self.assertIsNone(self.volume_of("rec"))
        r = self.ondix("volume", "nothing_of_that_name")
        self.assertEqual(r.returncode, 2)


@unittest.skipUnless(TARGET == "posix" and bool(BIN) and shutil.which("pactl"),
                     "needs the posix build and pactl")
class TopOnPipeWire(pipewirefixture.OnPipeWire, TopCase, unittest.TestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-top-pw-"

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.root)
        self.addCleanup(lambda: self.ondix("close", "all"))

    def test_the_view_meters_a_loop_and_its_volume_is_set_and_kept(self):
        if not shutil.which("sox"):
            self.skipTest("needs SoX for the tone")
        self.ok("loop", "pw_one.monitor", "pw_two", ":ring")
        self.tone("pw_one")
        view = self.view()
        view.wait_frame(lambda l: abs(((row_of(l, "ring") or [0] * 6)[2] or -99) - TONE_DB) <= 3,
                        "the meter never showed the tone on PipeWire")
        view.key("+")
        view.wait_frame(lambda l: row_of(l, "ring")[4] == "105%", "+ did not raise the volume")
        view.key("q")
        self.assertEqual(view.wait_end(), 0)
        self.ok("close", "ring")
        self.check_volume_set_shown_and_kept("pw_one.monitor", "pw_two", "loop")


if __name__ == "__main__":
    unittest.main()
