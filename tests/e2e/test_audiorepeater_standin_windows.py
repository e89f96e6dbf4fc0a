"""The stand-in Audio Repeater programs (tests/fixtures/audiorepeater.cpp) under Wine:
they show the dialog the VAC tests rely on and honour their options and modes. Windows
are looked at and acted on with the winprobe tool of the Windows build."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import ondixtest

FIXTURES = ondixtest.FIXTURES
MME = os.path.join(FIXTURES, "audiorepeater.exe")
KS = os.path.join(FIXTURES, "audiorepeater_ks.exe")
PROBE = os.path.join(os.path.dirname(FIXTURES), "tools", "winprobe.exe")
AVAILABLE = (ondixtest.TARGET == "win32" and os.path.exists(MME) and os.path.exists(KS)
             and os.path.exists(PROBE) and (not ondixtest.UNDER_WINE or bool(os.environ.get("DISPLAY"))))

FIELDS = ("hwnd", "pid", "owner", "cls", "title", "visible", "iconic", "button", "input", "output")


def probe(*args, env=None):
    """The probe's output. It goes through a file: under Wine a program it starts keeps
    the probe's own output open for as long as it runs."""
    with tempfile.TemporaryFile() as out:
        subprocess.run(ondixtest.RUNNER + [PROBE] + list(args), stdout=out,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, check=True,
                       env=dict(os.environ, **(env or {})), timeout=120)
        out.seek(0)
        return out.read().decode("utf-8").replace("\r\n", "\n")


def windows_of(pid):
    rows = [dict(zip(FIELDS, line.split("\t"))) for line in probe("list").splitlines()]
    return [r for r in rows if r["pid"] == str(pid) and r["cls"] not in ("ComboLBox", "IME")]


@unittest.skipUnless(AVAILABLE, "needs the Windows build, its stand-ins and a display")
class AudioRepeaterStandIn(unittest.TestCase):
    def setUp(self):
        self.pids = []

    def tearDown(self):
        for pid in self.pids:
            subprocess.run(ondixtest.RUNNER + ["taskkill", "/f", "/pid", str(pid)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def start(self, program, options="", minimised=False, mode=None, ready=""):
        line = '"%s" %s' % (ondixtest.target_path(program), options)
        args = ["start"] + (["--min"] if minimised else []) + [line]
        env = {"ONDIX_FAKE_VAC_MODE": mode or "", "ONDIX_FAKE_VAC_READY": ready}
        pid = int(probe(*args, env=env).strip())
        self.pids.append(pid)
        return pid

    def wait_for(self, pid, condition, what, seconds=20):
        deadline = time.monotonic() + seconds
        while True:
            wins = windows_of(pid)
            if condition(wins):
                return wins
            if time.monotonic() > deadline:
                self.fail("%s: windows of %s are %r" % (what, pid, wins))
            time.sleep(0.2)

    def dialog(self, pid):
        """The unowned dialog, once its controls are there. (Under Wine a probe sometimes
        sees a new dialog's button missing for a moment.)"""
        def ready(w):
            return w["owner"] == "0" and "-" not in (w["button"], w["input"], w["output"])
        wins = self.wait_for(pid, lambda ws: any(ready(w) for w in ws), "no dialog")
        return next(w for w in wins if ready(w))

    def test_dialog_with_options_toggles_and_closes(self):
        pid = self.start(MME, '/Input:"Line 1 (Virtual Audio Cable)" /output:mapper '
                              '"/WindowName:my rep:MME" /BufferMs:50')
        d = self.dialog(pid)
        self.assertEqual((d["cls"], d["title"], d["button"]), ("#32770", "my rep:MME", "enabled"))
        self.assertEqual(d["input"], "enabled:Line 1 (Virtual Audio Cable)")
        self.assertEqual(d["output"], "enabled:")  # no item reads "mapper"
        items = probe("items", d["hwnd"], "1002").splitlines()
        self.assertEqual(items[:3], ["Microsoft Sound Mapper", "Line 1 (Virtual Audio Cable)",
                                     "Line 2 (Virtual Audio Cable)"])

        probe("click", d["hwnd"])
        self.wait_for(pid, lambda ws: ws and ws[0]["input"].startswith("disabled:"), "not running")
        probe("click", d["hwnd"])
        self.wait_for(pid, lambda ws: ws and ws[0]["input"].startswith("enabled:"), "not stopped")
        probe("close", d["hwnd"])
        self.wait_for(pid, lambda ws: not ws, "not closed")

    def test_default_titles_autostart_and_minimised_start(self):
        ks = self.start(KS, "/AutoStart", minimised=True)
        mme = self.start(MME)
        d = self.dialog(ks)
        self.assertEqual(d["title"], "Audio Repeater (Kernel Streaming)")
        self.assertEqual(d["input"], "disabled:")
        self.assertEqual(d["iconic"], "1")
        d = self.dialog(mme)
        self.assertTrue(d["title"].startswith("Audio Repeater "))
        self.assertFalse(d["title"].startswith("Audio Repeater (Kernel Streaming)"))
        self.assertEqual((d["input"], d["iconic"]), ("enabled:", "0"))

    def test_hung_ignores_close(self):
        pid = self.start(MME, mode="hung")
        d = self.dialog(pid)
        self.assertEqual(d["button"], "disabled")
        probe("close-wait", d["hwnd"])  # returns once the dialog has handled it
        self.assertEqual([w["hwnd"] for w in windows_of(pid)], [d["hwnd"]])

    def test_owned_window_comes_first(self):
        pid = self.start(MME, mode="owned")
        wins = self.wait_for(pid, lambda ws: any(w["visible"] == "1" for w in ws), "nothing shown")
        self.assertNotEqual(wins[0]["owner"], "0")  # the owned one is met first
        self.assertEqual(wins[0]["visible"], "1")
        self.wait_for(pid, lambda ws: any(w["owner"] == "0" and w["visible"] == "1" for w in ws),
                      "main dialog not shown")

    def test_no_window(self):
        folder = tempfile.mkdtemp(prefix="ondix-standin-")
        self.addCleanup(shutil.rmtree, folder, True)
        ready = os.path.join(folder, "ready")
        pid = self.start(KS, mode="nowindow", ready=ondixtest.target_path(ready))
        deadline = time.monotonic() + 60
        while not os.path.exists(ready):  # past its start: no window can come later
            self.assertLess(time.monotonic(), deadline, "the stand-in never got going")
            time.sleep(0.05)
        self.assertEqual(windows_of(pid), [])


if __name__ == "__main__":
    unittest.main()
