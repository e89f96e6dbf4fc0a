"""SoX repeaters in the Windows build, run under Wine: a stand-in sox.exe of our own
(it prints its command line, then runs until ended) found through SoXPath. Launch,
listing from a second ondix.exe, close, a process that ends at once, and names with blanks
in front of apply's lines."""
import os
import shutil
import subprocess
import tempfile
import unittest

import winfixture
from winfixture import BIN, FAKE_SOX, TARGET, host_path

# The stand-in sox.exe opens no window: no display is needed.
AVAILABLE = TARGET == "win32" and bool(BIN) and os.path.exists(FAKE_SOX)


@unittest.skipUnless(AVAILABLE, "needs the Windows build and its stand-in sox.exe")
class SoXRepeatersOnWindows(winfixture.ProgramRuns, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="ondix-soxwin-")
        cls.prog = os.path.join(cls.root, "prog")
        cls.soxdir = os.path.join(cls.root, "sox folder")
        os.makedirs(cls.soxdir)
        cls.exe = winfixture.portable_copy(cls.prog)
        shutil.copy2(FAKE_SOX, os.path.join(cls.soxdir, "sox.exe"))
        # Portable use: the user file beside the program names the SoX folder.
        winfixture.write_user(cls.prog, "[Global]\nSoXPath = %s\n" % host_path(cls.soxdir))

    @classmethod
    def tearDownClass(cls):
        cls.ondix("close", "all")
        shutil.rmtree(cls.root, ignore_errors=True)

    @classmethod
    def run_env(cls):
        return dict(os.environ, ONDIX_PROBE_VARIABLES="PATH")

    @classmethod
    def ondix(cls, *args):
        """The program's output; its error stream is left out (under Wine a started sox.exe
        keeps the program's own output pipe open, so it goes through a file)."""
        return winfixture.run_program(cls.exe, args, cwd=cls.root, env=cls.run_env(),
                                      stderr=subprocess.DEVNULL, timeout=cls.TIMEOUT)

    def tearDown(self):
        self.ondix("close", "all")

    def test_launch_list_from_another_instance_and_close(self):
        out = self.ok("sox", "in.wav", "out.wav", ":wtest", "vol", "2")
        # The stand-in's own lines come through the output relay as messages, which are
        # wrapped to the console's width: compare with blanks collapsed.
        flat = " ".join(out.split())
        self.assertIn("fake sox: ", flat)
        self.assertIn('"%s\\sox.exe" -q in.wav' % host_path(self.soxdir), flat)
        self.assertIn('"--comment=Ondix|wtest|1|3| vol 2" out.wav vol 2', flat)
        # SoX starts with its folder in front of PATH.
        self.assertIn(("PATH=" + host_path(self.soxdir) + ";").lower(), flat.lower())

        listing = self.ondix("ls")
        self.assertIn("Loaded repeaters (1):", listing)
        self.assertIn("Running   SoX  wtest", listing)
        info = self.ondix("info", "wtest")
        self.assertIn("Name wtest, from in.wav to out.wav.", info)
        self.assertIn("Options/effects:  vol 2", info)

        self.assertIn("Closing Running   SoX  wtest", self.ondix("close", "wtest"))
        self.assertIn("Loaded repeaters: 0", self.ondix("ls"))

    def test_names_and_files_ignore_letter_case_by_unicode_rules(self):
        self.ondix("sox", "in.wav", "out.wav", ":D\u00e9sk")
        self.ondix("sox", "in.wav", "\u00c4rger.wav")
        listing = self.ondix("ls", "D\u00c9SK")
        self.assertIn("Matching repeaters (1):\n    Running   SoX  D\u00e9sk\n", listing)
        listing = self.ondix("ls", "\u00e4rger")
        self.assertIn("Matching repeaters (1):\n    Running   SoX  in.wav to \u00c4rger.wav\n",
                      listing)
        self.assertEqual(self.ondix("close", "D\u00c9SK"), "Closing Running   SoX  D\u00e9sk\n")
        self.assertIn("Loaded repeaters (1):", self.ondix("ls"))

    def test_names_with_blanks_in_front_launch_whole_through_apply(self):
        with open(os.path.join(self.root, "names.txt"), "w") as f:
            f.write("my desk: SoX in.wav out.wav\nb b: sox in.wav other.wav vol 2\n")
        out = self.ok("apply", "names.txt")
        self.assertNotIn("No saved repeater", out)
        listing = self.ondix("ls")
        self.assertIn("Loaded repeaters (2):", listing)
        self.assertIn("Running   SoX  my desk\n", listing)
        self.assertIn("Running   SoX  b b\n", listing)

    def test_process_that_ends_at_once_is_a_run_failure(self):
        # A failed launch: status 2, and one error line on the error output with the
        # repeater's line and what SoX said.
        r = self.result("sox", "in.wav", "out.wav", "--fake-exit", ":gone")
        self.assertEqual(r.status, 2, r)
        flat = " ".join(r.stderr.split())
        self.assertIn("SoX process run failure: SoX in.wav out.wav --fake-exit :gone (fake sox: ",
                      flat)
        self.assertIn("Loaded repeaters: 0", self.ondix("ls"))


if __name__ == "__main__":
    unittest.main()
