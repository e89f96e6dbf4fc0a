"""`top` in the Windows build under Wine, with the stand-in Audio Repeaters: in a console
(Wine's, on a pseudo terminal) the view shows the VAC repeaters with levels "not
measured" and ends on q; with its output in a file it prints one snapshot; `volume` says
that VAC repeaters have none."""
import os
import pty
import select
import shutil
import tempfile
import time
import unittest

import winfixture
from winfixture import RUNNER, STAND_INS, host_path

AVAILABLE = winfixture.available(*STAND_INS)


@unittest.skipUnless(AVAILABLE, "needs the Windows build, its stand-in Audio Repeaters and "
                                "(under Wine) a display")
class TopOnWindows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="ondix-topwin-")
        cls.prog = os.path.join(cls.root, "prog")
        cls.vacdir = os.path.join(cls.root, "vac")
        os.makedirs(cls.vacdir)
        cls.exe = winfixture.portable_copy(cls.prog)
        for p in STAND_INS:
            shutil.copy2(p, cls.vacdir)
        winfixture.write_user(cls.prog, "[Global]\nVACPath = %s\n" % host_path(cls.vacdir))

    @classmethod
    def tearDownClass(cls):
        winfixture.kill_from(cls.vacdir, "audiorepeater")
        shutil.rmtree(cls.root, ignore_errors=True)

    def ondix(self, *args):
        return winfixture.run_program_status(self.exe, args, cwd=self.root)

    def setUp(self):
        status, out = self.ondix("mme", "l1", "mapper", ":hall")
        self.assertEqual(status, 0, out)
        self.addCleanup(self.ondix, "close", "all")

    def test_the_view_shows_the_vac_repeaters_and_ends_on_q(self):
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(self.root)
                os.execvp((RUNNER + [self.exe])[0], RUNNER + [self.exe, "top"])
            finally:
                os._exit(127)
        out = b""

        def screen():
            return out.decode("utf-8", "replace")

        end = time.monotonic() + 120
        while time.monotonic() < end and not ("hall" in screen() and "q quit" in screen()):
            ready, _, _ = select.select([fd], [], [], 0.5)
            if ready:
                try:
                    out += os.read(fd, 65536)
                except OSError:
                    break
        self.assertIn("hall", screen())
        self.assertIn("not measured", screen())
        self.assertIn("Ondix top: 1 repeater", screen())
        os.write(fd, b"q")
        status = None
        end = time.monotonic() + 60
        while time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if ready:
                try:
                    out += os.read(fd, 65536)
                except OSError:
                    pass
            done, code = os.waitpid(pid, os.WNOHANG)
            if done:
                status = os.waitstatus_to_exitcode(code)
                break
        os.close(fd)
        if status is None:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
        self.assertEqual(status, 0, screen()[-2000:])

    def test_without_a_console_one_snapshot_and_no_volume_for_vac(self):
        status, out = self.ondix("top")
        self.assertEqual(status, 0, out)
        lines = out.splitlines()
        self.assertRegex(lines[0], r"^Ondix top: 1 repeater, levels not measured: .*Windows$")
        self.assertRegex(lines[2], r"^  Running +MME +hall .*not measured")
        status, out = self.ondix("volume", "hall", "50%")
        self.assertEqual(status, 2, out)
        self.assertIn("MME repeaters have no volume of their own", out)


if __name__ == "__main__":
    unittest.main()
