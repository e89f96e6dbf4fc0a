"""watch in the Windows build under Wine with the stand-in Audio Repeater: a repeater
whose window is closed is relaunched; one that hangs (Frozen) is closed and relaunched.
Also autostart's registration through the Task Scheduler, as far as Wine's schtasks
goes."""
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BIN = os.environ.get("ONDIX_BIN", "")
RUNNER = shlex.split(os.environ.get("ONDIX_RUNNER", ""))
TARGET = os.environ.get("ONDIX_TARGET", "")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
STAND_IN = os.path.join(FIXTURES, "audiorepeater.exe")
AVAILABLE = (TARGET == "win32" and bool(BIN) and os.path.exists(STAND_IN)
             and (not RUNNER or bool(os.environ.get("DISPLAY"))))
STAMP = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$")


def host_path(path):
    if RUNNER:
        return "Z:" + os.path.abspath(path).replace("/", "\\")
    return path


@unittest.skipUnless(AVAILABLE, "needs the Windows build, its stand-in Audio Repeater and "
                                "(under Wine) a display")
class WatchOnWindows(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ondix-watchwin-")
        self.prog = os.path.join(self.root, "prog")
        self.vacdir = os.path.join(self.root, "vac")
        os.makedirs(self.prog)
        os.makedirs(self.vacdir)
        self.exe = os.path.join(self.prog, "ondix.exe")
        shutil.copy2(BIN, self.exe)
        shutil.copy2(os.path.join(os.path.dirname(BIN), "ondix_defaults.ini"), self.prog)
        shutil.copy2(STAND_IN, self.vacdir)
        with open(os.path.join(self.prog, "ondix.ini"), "w", newline="\r\n") as f:
            f.write("[Global]\nVACPath = %s\n" % host_path(self.vacdir))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.addCleanup(self.end_stand_ins)
        self.watchers = []
        self.addCleanup(self.end_watchers)

    def stand_in_pids(self):
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    cmd = f.read().decode("utf-8", "replace")
            except OSError:
                continue
            if "audiorepeater" in cmd and (self.vacdir in cmd or host_path(self.vacdir) in cmd):
                pids.append(int(entry))
        return sorted(pids)

    def end_stand_ins(self):
        for pid in self.stand_in_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def end_watchers(self):
        for p, out in self.watchers:
            if p.poll() is None:
                p.kill()
            p.wait()
            out.close()

    def ondix(self, *args, env=None):
        with tempfile.TemporaryFile(dir=self.root) as out:
            subprocess.run(RUNNER + [self.exe, *args], stdout=out, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL, env=env or os.environ, cwd=self.root,
                           timeout=180)
            out.seek(0)
            return out.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def watch(self, path, env):
        # Output through a file: a program started under Wine may hold a pipe open.
        log = os.path.join(self.root, "watch.log")
        out = open(log, "wb")
        p = subprocess.Popen(RUNNER + [self.exe, "watch", host_path(path)], stdout=out,
                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                             cwd=self.root)
        self.watchers.append((p, out))
        self.log = log
        return p

    def events(self):
        with open(self.log, "rb") as f:
            text = f.read().decode("utf-8", "replace").replace("\r\n", "\n")
        return [m.group(1) if (m := STAMP.match(l)) else l for l in text.splitlines()]

    def expect(self, pattern, count=1, timeout=90):
        end = time.time() + timeout
        while time.time() < end:
            found = [e for e in self.events() if re.search(pattern, e)]
            if len(found) >= count:
                return found
            time.sleep(0.5)
        self.fail(f"no {count} lines matching {pattern!r}:\n" + "\n".join(self.events()))

    def test_closed_window_is_relaunched(self):
        path = os.path.join(self.root, "rooms.txt")
        with open(path, "w", newline="\r\n") as f:
            f.write("# rooms\nhall: MME l1 mapper\n")
        env = dict(os.environ)
        env.pop("ONDIX_FAKE_VAC_MODE", None)
        self.watch(path, env)
        self.expect(r"^launched hall$")
        first = self.stand_in_pids()
        self.assertEqual(len(first), 1)
        out = self.ondix("close", "hall", env=env)
        self.assertIn("Closing", out)
        self.expect(r"^relaunched hall\b")
        end = time.time() + 30
        while time.time() < end and (not self.stand_in_pids() or self.stand_in_pids() == first):
            time.sleep(0.5)
        self.assertEqual(len(self.stand_in_pids()), 1)
        self.assertNotEqual(self.stand_in_pids(), first)

    def test_frozen_repeater_is_closed_and_relaunched(self):
        path = os.path.join(self.root, "rooms.txt")
        with open(path, "w", newline="\r\n") as f:
            f.write("MME l1 l2 :stuck\n")
        env = dict(os.environ, ONDIX_FAKE_VAC_MODE="hung")
        self.watch(path, env)
        # Every launch of the hung stand-in hangs: each is closed once Frozen for 5 s,
        # and since it never worked, the next launch waits longer each time.
        self.expect(r"^(launched|backing off) stuck\b")
        self.expect(r"^backing off stuck: closed, Frozen for \d+ s since its launch", timeout=120)
        self.expect(r"^relaunched stuck \(Frozen for \d+ s\)$", timeout=120)
        self.assertLessEqual(len(self.stand_in_pids()), 1, "the Frozen one was ended")


@unittest.skipUnless(TARGET == "win32" and bool(BIN), "needs the Windows build")
class AutostartOnWindows(unittest.TestCase):
    def test_register_describe_and_remove_the_task(self):
        root = tempfile.mkdtemp(prefix="ondix-autostartwin-")
        self.addCleanup(shutil.rmtree, root, True)
        file = os.path.join(root, "my rooms", "list & more.txt")
        os.makedirs(os.path.dirname(file))
        open(file, "w").close()

        def ondix(*args):
            try:
                r = subprocess.run(RUNNER + [BIN, "autostart", *args], capture_output=True,
                                   stdin=subprocess.DEVNULL, timeout=90, cwd=root)
            except subprocess.TimeoutExpired:
                self.skipTest("this system's schtasks.exe did not answer within 90 s "
                              "(Wine's Task Scheduler)")
            return (r.stdout + r.stderr).decode("utf-8", "replace").replace("\r\n", "\n")

        out = ondix(host_path(file))
        if "schtasks" in out and ("could not" in out or "Cannot find" in out):
            self.skipTest("this system's schtasks cannot create the task: " + out.strip())
        self.assertIn('Registered the task "Ondix watch"', out)
        described = " ".join(ondix().split())
        self.addCleanup(ondix, "off")
        if "Nothing is registered" in described:
            self.skipTest("this system's schtasks creates tasks but cannot show one: "
                          + described)
        self.assertIn("watch " + host_path(file), described)
        self.assertIn('Removed the task "Ondix watch"', ondix("off"))
        self.assertIn("Nothing is registered to start at logon", ondix())


if __name__ == "__main__":
    unittest.main()
