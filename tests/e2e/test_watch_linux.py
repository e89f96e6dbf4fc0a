"""watch and autostart on Linux with real parts: the ondix binary watching a file of SoX
repeaters on a private PulseAudio server whose null sinks are unloaded and loaded again
while it runs; autostart writing and removing its registration under a private HOME, with
a stand-in systemctl (or none) on PATH."""
import os
import queue
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import pulsefixture
from watchfixture import STAMP, Watcher

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
NEEDED = ("pulseaudio", "pactl", "sox")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)
SINK1, SINK2, SINK3 = "ondix_test_sink_1", "ondix_test_sink_2", "ondix_test_sink_3"


def marked():
    """{repeater name: pid} of the SoX processes carrying our marker."""
    return {name: pid for pid, name in pulsefixture.marked_sox().items()}


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class WatchOnPulseAudio(pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-watch-"

    def setUp(self):
        super().setUp()
        self.addCleanup(self.kill_repeaters)

    def kill_repeaters(self):
        pulsefixture.kill(marked().values())

    def pactl(self, *args):
        r = subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                           timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def unload_sink(self, sink):
        for line in self.pactl("list", "short", "modules").splitlines():
            if f"sink_name={sink} " in line + " ":
                self.pactl("unload-module", line.split()[0])
                return
        self.fail(f"no module for {sink}")

    def load_sink(self, sink):
        self.pactl("load-module", "module-null-sink", f"sink_name={sink}", "rate=48000")

    def write(self, path, lines):
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write("# watched repeaters\n\n" + "".join(l + "\n" for l in lines))
        os.replace(path + ".new", path)

    def watcher(self, path):
        w = Watcher(self.exe, path, self.env, self.work)
        self.addCleanup(w.stop)
        return w

    def test_relaunches_waits_for_devices_backs_off_follows_the_file_and_leaves_on_sigterm(self):
        path = os.path.join(self.work, "rooms.txt")
        desk = f"SoX {SINK1}.monitor {SINK2} :desk"
        hall = f"hall: SoX {SINK2}.monitor {SINK3}"  # the editor's order, name in front
        self.write(path, [desk, hall])
        w = self.watcher(path)
        w.expect(r"^watching .*rooms\.txt")
        w.expect(r"^launched (desk|hall)$")
        w.expect(r"^launched (desk|hall)$")
        self.assertTrue(self.wait_for(lambda: {"desk", "hall"} <= set(marked())), marked())

        # A killed repeater comes back.
        old = marked()["desk"]
        os.kill(old, signal.SIGKILL)
        w.expect(r"^relaunched desk\b")
        self.assertTrue(self.wait_for(lambda: marked().get("desk") not in (None, old)))

        # Its destination goes: hall ends and is waited for, once, without launches.
        self.unload_sink(SINK3)
        w.expect(rf"^waiting for device {SINK3} \(hall\)$")
        later = w.drain(4)
        self.assertFalse([e for e in later if "hall" in e], later)
        self.assertNotIn("hall", marked())
        # It returns: hall is relaunched, saying why.
        self.load_sink(SINK3)
        returned = time.time()
        w.expect(rf"^relaunched hall \(device back: {SINK3}\)$", timeout=10)
        delay = time.time() - returned
        self.assertIn("hall", marked())
        print(f"\n  relaunch {delay:.2f} s after the device returned", flush=True)

        # The file changes: desk leaves it (closed), a line that cannot launch comes in
        # and is backed off rather than tried every second.
        bad = f"SoX {SINK1}.monitor {self.work}/no/such/folder/take.wav :broken"
        self.write(path, [hall, bad])
        w.expect(r"^closed desk \(no longer in the file\)$")
        self.assertTrue(self.wait_for(lambda: "desk" not in marked()))
        # Each try waits twice as long as the one before: 1, 2, 4, then 8 s.
        pauses = []
        while not pauses or pauses[-1] < 8:
            event = w.expect(r"^backing off broken: ", timeout=40)
            pauses.append(int(re.search(r", next try in (\d+) s$", event).group(1)))
        self.assertEqual(pauses, [1, 2, 4, 8])

        # SIGTERM ends watch; the repeaters stay.
        hall_pid = marked()["hall"]
        w.proc.send_signal(signal.SIGTERM)
        w.expect(r"^stopped watching .*; the repeaters keep running$")
        self.assertEqual(w.proc.wait(timeout=10), 0)
        self.assertEqual(marked().get("hall"), hall_pid)

    def test_a_second_watcher_of_the_same_file_refuses_naming_the_first(self):
        path = os.path.join(self.work, "rooms.txt")
        self.write(path, [f"SoX {SINK1}.monitor {SINK2} :desk"])
        first = self.watcher(path)
        first.expect(r"^launched desk$")
        r = subprocess.run([self.exe, "watch", path], env=self.env, cwd=self.work,
                           capture_output=True, text=True, timeout=30,
                           stdin=subprocess.DEVNULL)
        self.assertIn(f"{path} is watched already, by process {first.proc.pid}",
                      " ".join((r.stdout + r.stderr).split()))
        self.assertEqual(list(pulsefixture.marked_sox().values()), ["desk"], "launched once")
        # Another file is watched beside it.
        other = os.path.join(self.work, "other.txt")
        self.write(other, [])
        self.watcher(other).expect(r"^watching .*other\.txt")
        # Once the first watcher has ended, the file can be watched again.
        first.proc.send_signal(signal.SIGTERM)
        self.assertEqual(first.proc.wait(timeout=20), 0)
        self.watcher(path).expect(r"^watching .*rooms\.txt")

    def test_ctrl_c_during_a_launch_ends_watching(self):
        # A stand-in SoX that, once started, sends Ctrl+C's signal to the process group of
        # the Ondix that started it (which leads a group of its own here): the signal
        # comes while that launch waits for its streams, which never come.
        fake = os.path.join(FIXTURES, "slow", "sox")
        if not os.access(fake, os.X_OK):
            self.skipTest("the slow stand-in is not built: " + fake)
        marks = os.path.join(self.work, "marks")
        os.makedirs(marks)
        with open(self.user_file, "w") as f:
            f.write(f"[Global]\nSoXPath = {os.path.dirname(fake)}\n")
        self.addCleanup(lambda: open(self.user_file, "w").close())

        def kill_stand_ins():
            for name in os.listdir(marks):
                try:
                    os.kill(int(name.split("-")[1]), signal.SIGKILL)
                except ProcessLookupError:
                    pass
        self.addCleanup(kill_stand_ins)

        path = os.path.join(self.work, "rooms.txt")
        self.write(path, [f"SoX {SINK1}.monitor {SINK2} :r3"])
        env = dict(self.env, ONDIX_SLOW_MARKS=marks, ONDIX_SLOW_INTERRUPT="1")
        w = Watcher(self.exe, path, env, self.work, new_group=True)
        self.addCleanup(w.stop)
        w.expect(r"^stopped watching .*; the repeaters keep running$")
        self.assertEqual(w.proc.wait(timeout=20), 0)
        self.assertEqual(len(os.listdir(marks)), 1, "one launch was started")
        self.assertFalse([e for _, e in w.seen if "backing off" in e or "interrupt" in e],
                         w.seen)

    def test_a_failing_launch_is_one_timed_line_with_soxs_words(self):
        path = os.path.join(self.work, "rooms.txt")
        self.write(path, [f"SoX {SINK1}.monitor {self.work}/no/such/folder/"
                          + "take" * 30 + ".wav :broken"])
        w = self.watcher(path)
        # SoX's own words arrive inside the one event of the failed launch.
        said = w.expect(r"^backing off broken: ")
        self.assertIn("can't open output file", said)
        self.assertIn("take" * 30, said, "SoX's line whole, not wrapped")
        self.assertEqual(len(w.raw), len(w.seen))
        for line in w.raw:
            self.assertRegex(line, STAMP, "every line has its time")

    def test_a_missing_file_is_an_error_and_nothing_runs(self):
        r = subprocess.run([self.exe, "watch", os.path.join(self.work, "absent.txt")],
                           env=self.env, cwd=self.work, capture_output=True, text=True,
                           timeout=30, stdin=subprocess.DEVNULL)
        self.assertIn("No such file: ", r.stdout + r.stderr)
        self.assertEqual(marked(), {})


@unittest.skipUnless(TARGET == "posix" and BIN, "needs the posix build")
class AutostartOnLinux(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ondix-autostart-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        # A file whose name a shell or an Exec line would misread if it were not quoted.
        self.file = os.path.join(self.root, "my rooms", 'it\'s "100%" $HOME.txt')
        os.makedirs(os.path.dirname(self.file))
        open(self.file, "w").close()
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        self.log = os.path.join(self.root, "systemctl.log")

    def stand_in_systemctl(self, manager_runs):
        script = os.path.join(self.bin, "systemctl")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n"
                    f"echo \"$*\" >> '{self.log}'\n"
                    f"[ \"$2\" = show-environment ] && exit {0 if manager_runs else 1}\n"
                    "exit 0\n")
        os.chmod(script, 0o755)

    def ondix(self, *args):
        env = {"HOME": self.home, "PATH": self.bin, "LANG": "C.UTF-8"}
        r = subprocess.run([BIN, "autostart", *args], env=env, capture_output=True, text=True,
                           timeout=30, stdin=subprocess.DEVNULL, cwd=self.root)
        return r.stdout + r.stderr

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def exec_words(self, text, key):
        line = next(l for l in text.splitlines() if l.startswith(key + "="))
        return line[len(key) + 1:]

    def unit(self):
        return os.path.join(self.home, ".config", "systemd", "user", "ondix-watch.service")

    def wants(self):
        return os.path.join(self.home, ".config", "systemd", "user", "default.target.wants",
                            "ondix-watch.service")

    def desktop(self):
        return os.path.join(self.home, ".config", "autostart", "ondix-watch.desktop")

    def systemd_words(self, value):
        """Splits an Exec line by systemd's rules (double quotes, C escapes, %% and $$)."""
        words, word, quoted, i = [], None, False, 0
        while i < len(value):
            c = value[i]
            if c == "\\":
                i += 1
                word = (word or "") + value[i]
            elif c == '"':
                quoted = not quoted
                word = word or ""
            elif c in "%$" and value[i + 1:i + 2] == c:
                word = (word or "") + c
                i += 1
            elif c == " " and not quoted:
                if word is not None:
                    words.append(word)
                word = None
            else:
                word = (word or "") + c
            i += 1
        if word is not None:
            words.append(word)
        return words

    def test_systemd_user_service_with_a_user_manager(self):
        self.stand_in_systemctl(manager_runs=True)
        out = self.ondix(self.file)
        self.assertIn("Enabled it with systemctl --user", out)
        self.assertIn("--user enable ondix-watch.service", self.calls())
        with open(self.unit()) as f:
            unit = f.read()
        self.assertEqual(self.systemd_words(self.exec_words(unit, "ExecStart")),
                         [os.path.realpath(BIN), "watch", self.file])
        self.assertIn(f"At logon: {os.path.realpath(BIN)} watch {self.file} (systemd user service",
                      self.ondix())
        out = self.ondix("off")
        self.assertIn("--user disable ondix-watch.service", self.calls())
        self.assertFalse(os.path.exists(self.unit()), out)
        self.assertIn("Nothing is registered to start at logon", self.ondix())
        self.assertIn("Nothing is registered to start at logon", self.ondix("off"))

    def test_systemd_present_but_no_user_manager_writes_the_files(self):
        self.stand_in_systemctl(manager_runs=False)
        out = self.ondix(self.file)
        self.assertIn("Enabled it for the next logon", out)
        self.assertFalse([c for c in self.calls() if "enable" in c])
        self.assertTrue(os.path.exists(self.unit()))
        self.assertEqual(os.readlink(self.wants()), "../ondix-watch.service")
        self.assertIn("systemd user service, enabled", self.ondix())
        self.ondix("off")
        self.assertFalse(os.path.lexists(self.wants()))
        self.assertFalse(os.path.exists(self.unit()))

    def test_xdg_autostart_entry_without_systemd(self):
        out = self.ondix(self.file)
        self.assertIn("Wrote the autostart entry", out)
        with open(self.desktop()) as f:
            entry = f.read()
        value = self.exec_words(entry, "Exec")
        # The string escapes first, then the quoting of each argument.
        value = value.replace("%%", "\0").replace("\\\\", "\\").replace("\0", "%")
        words = re.findall(r'"((?:[^"\\]|\\.)*)"|(\S+)', value)
        words = [re.sub(r'\\(.)', r'\1', q) if q else p for q, p in words]
        self.assertEqual(words, [os.path.realpath(BIN), "watch", self.file])
        self.assertIn("XDG autostart entry", self.ondix())
        self.ondix("off")
        self.assertFalse(os.path.exists(self.desktop()))

    def test_a_missing_file_registers_nothing(self):
        self.stand_in_systemctl(manager_runs=True)
        out = self.ondix(os.path.join(self.root, "absent.txt"))
        self.assertIn("No such file: ", out)
        self.assertFalse(os.path.exists(self.unit()))
        self.assertEqual(self.calls(), [])


if __name__ == "__main__":
    unittest.main()
