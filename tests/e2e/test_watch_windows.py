"""watch in the Windows build under Wine with the stand-in Audio Repeater: a repeater
whose window is closed is relaunched; one that hangs (Frozen) is closed and relaunched.
Also autostart's registration through the Task Scheduler, as far as Wine's schtasks
goes."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import winfixture
from winfixture import BIN, FIXTURES, RUNNER, TARGET, host_path

STAND_IN = os.path.join(FIXTURES, "audiorepeater.exe")
AVAILABLE = winfixture.available(STAND_IN)
STAMP = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$")


@unittest.skipUnless(AVAILABLE, "needs the Windows build, its stand-in Audio Repeater and "
                                "(under Wine) a display")
class WatchOnWindows(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ondix-watchwin-")
        self.prog = os.path.join(self.root, "prog")
        self.vacdir = os.path.join(self.root, "vac")
        os.makedirs(self.vacdir)
        self.exe = winfixture.portable_copy(self.prog)
        shutil.copy2(STAND_IN, self.vacdir)
        winfixture.write_user(self.prog, "[Global]\nVACPath = %s\n" % host_path(self.vacdir))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.addCleanup(self.end_stand_ins)
        self.watchers = []
        self.addCleanup(self.end_watchers)

    def stand_in_pids(self):
        return winfixture.pids_from(self.vacdir, "audiorepeater")

    def end_stand_ins(self):
        winfixture.kill_from(self.vacdir, "audiorepeater")

    def end_watchers(self):
        for p, out in self.watchers:
            if p.poll() is None:
                p.kill()
            p.wait()
            out.close()

    def ondix(self, *args, env=None):
        return winfixture.run_program_status(self.exe, args, cwd=self.root, env=env)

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
        status, out = self.ondix("close", "hall", env=env)
        self.assertIn("Closing", out, f"close ended with status {status:#x}; watch said:\n" +
                      "\n".join(self.events()))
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

    def test_a_second_watcher_of_the_same_file_refuses(self):
        path = os.path.join(self.root, "rooms.txt")
        with open(path, "w", newline="\r\n") as f:
            f.write("# nothing to launch\n")
        self.watch(path, dict(os.environ))
        self.expect(r"^watching ")
        status, out = self.ondix("watch", host_path(path))
        self.assertRegex(" ".join(out.split()), r"rooms\.txt is watched already, by process \d+",
                         f"status {status:#x}")

    def test_ctrl_c_while_waiting_for_a_launched_window_ends_watching(self):
        path = os.path.join(self.root, "rooms.txt")
        with open(path, "w", newline="\r\n") as f:
            f.write("MME l1 mapper :z\n")
        # The stand-in shows no window: the launch waits for one when Ctrl+C comes.
        env = dict(os.environ, ONDIX_FAKE_VAC_MODE="nowindow")
        p = self.watch(path, env)
        end = time.time() + 90
        while time.time() < end and not self.stand_in_pids():
            time.sleep(0.2)
        self.assertTrue(self.stand_in_pids(), "the launch began:\n" + "\n".join(self.events()))
        self.assertFalse([e for e in self.events() if e.startswith("backing off")],
                         "the launch was still waiting")
        p.send_signal(signal.SIGINT)  # Wine hands it to the program as the console's Ctrl+C
        self.assertEqual(p.wait(timeout=60), 0, "\n".join(self.events()))
        self.expect(r"^stopped watching .*; the repeaters keep running$", timeout=5)
        self.assertFalse([e for e in self.events() if "backing off" in e or "nterrupt" in e],
                         self.events())


PROBE_TASK = ('<?xml version="1.0" encoding="UTF-16"?>\n'
              '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">'
              '<Triggers><LogonTrigger><Enabled>true</Enabled></LogonTrigger></Triggers>'
              '<Actions Context="Author"><Exec><Command>cmd.exe</Command>'
              '<Arguments>/c exit</Arguments></Exec></Actions></Task>\n')


def schtasks_fault(folder):
    """Why this system's schtasks cannot create, show and delete a task (asked directly,
    without Ondix), or None when it can."""
    definition = os.path.join(folder, "probe.xml")
    with open(definition, "wb") as f:
        f.write(b"\xff\xfe" + PROBE_TASK.encode("utf-16-le"))
    steps = [["/Create", "/TN", "Ondix probe", "/XML", host_path(definition), "/F"],
             ["/Query", "/TN", "Ondix probe"], ["/Delete", "/TN", "Ondix probe", "/F"]]
    for step in steps:
        try:
            r = subprocess.run(RUNNER + ["schtasks"] + step, capture_output=True,
                               stdin=subprocess.DEVNULL, timeout=90)
        except (OSError, subprocess.TimeoutExpired) as e:
            return "schtasks %s: %s" % (step[0], e)
        if r.returncode != 0:
            return "schtasks %s ended with status %d" % (step[0], r.returncode)
    return None


@unittest.skipUnless(TARGET == "win32" and bool(BIN), "needs the Windows build")
class AutostartOnWindows(unittest.TestCase):
    def test_register_describe_and_remove_the_task(self):
        root = tempfile.mkdtemp(prefix="ondix-autostartwin-")
        self.addCleanup(shutil.rmtree, root, True)
        fault = schtasks_fault(root)
        if fault:
            self.skipTest("this system's Task Scheduler cannot hold a task: " + fault)
        file = os.path.join(root, "my rooms", "list & more.txt")
        os.makedirs(os.path.dirname(file))
        open(file, "w").close()

        def ondix(*args):
            r = subprocess.run(RUNNER + [BIN, "autostart", *args], capture_output=True,
                               stdin=subprocess.DEVNULL, timeout=120, cwd=root)
            return (r.stdout + r.stderr).decode("utf-8", "replace").replace("\r\n", "\n")

        out = ondix(host_path(file))
        self.assertIn('Registered the task "Ondix watch"', out)
        described = " ".join(ondix().split())
        self.addCleanup(ondix, "off")
        self.assertIn("watch " + host_path(file), described)
        self.assertIn('Removed the task "Ondix watch"', ondix("off"))
        self.assertIn("Nothing is registered to start at logon", ondix())


if __name__ == "__main__":
    unittest.main()
