"""VAC repeaters in the Windows build, run under Wine: the stand-in Audio Repeater
programs of our own (audiorepeater.exe, audiorepeater_ks.exe) found through VACPath.
Launch with and without devices, listing from another ondix.exe, info, stop/start,
show/hide, close (also of a hung program), relaunch by name, failing launches, and VAC
and SoX repeaters listed together."""
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import winfixture
from winfixture import BIN, FAKE_SOX, RUNNER, STAND_INS, host_path

WINPROBE = os.path.join(os.path.dirname(os.path.abspath(BIN)), "tools", "winprobe.exe")
AVAILABLE = winfixture.available(*STAND_INS)

LINE1 = "Line 1 (Virtual Audio Cable)"
LINE2 = "Line 2 (Virtual Audio Cable)"
MAPPER = "Microsoft Sound Mapper"


def flat(text):
    """Output with blanks collapsed: messages are wrapped to the console's width."""
    return " ".join(text.split())


@unittest.skipUnless(AVAILABLE, "needs the Windows build, its stand-in Audio Repeaters and "
                                "(under Wine) a display")
class VACRepeatersOnWindows(winfixture.ProgramRuns, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="ondix-vacwin-")
        cls.prog = os.path.join(cls.root, "prog")
        cls.vacdir = os.path.join(cls.root, "vac folder")
        cls.soxdir = os.path.join(cls.root, "sox")
        for d in (cls.vacdir, cls.soxdir):
            os.makedirs(d)
        cls.exe = winfixture.portable_copy(cls.prog)
        for p in STAND_INS:
            shutil.copy2(p, cls.vacdir)
        if os.path.exists(FAKE_SOX):
            shutil.copy2(FAKE_SOX, cls.soxdir)

    @classmethod
    def tearDownClass(cls):
        cls.end_stand_ins()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        # Portable use: the user file beside the program names the two folders.
        self.write_user("")

    def tearDown(self):
        self.ondix("close", "all")
        self.end_stand_ins()

    @classmethod
    def write_user(cls, extra):
        winfixture.write_user(cls.prog, "[Global]\nVACPath = %s\nSoXPath = %s\n%s"
                              % (host_path(cls.vacdir), host_path(cls.soxdir), extra))

    @classmethod
    def read_user(cls):
        with open(os.path.join(cls.prog, "ondix.ini"), encoding="utf-8") as f:
            return f.read()

    @classmethod
    def stand_in_pids(cls):
        """The host processes of our stand-ins (and only ours: they run from our folder)."""
        return winfixture.pids_from(cls.vacdir, "audiorepeater")

    @classmethod
    def end_stand_ins(cls):
        winfixture.kill_from(cls.vacdir, "audiorepeater")

    @classmethod
    def run_env(cls, mode=None):
        """The stand-ins behave as `mode` says (None: as the real programs)."""
        env = dict(os.environ)
        env.pop("ONDIX_FAKE_VAC_MODE", None)
        if mode:
            env["ONDIX_FAKE_VAC_MODE"] = mode
        return env

    @classmethod
    def minimised(cls, title):
        """Whether the window with this title is minimised, as the window probe sees it;
        None when the probe is missing or finds no such window."""
        if not os.path.exists(WINPROBE):
            return None
        out = subprocess.run(RUNNER + [WINPROBE, "list"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                             timeout=60).stdout.decode("utf-8", "replace")
        for line in out.splitlines():
            fields = line.split("\t")
            if len(fields) > 6 and fields[4] == title:
                return fields[6] in ("1", "true", "iconic", "yes")
        return None

    def assertMinimised(self, title, expected):
        # The probe is built with the tests: a missing one is a fault of the run.
        self.assertTrue(os.path.exists(WINPROBE), "the window probe is missing: " + WINPROBE)
        self.assertEqual(self.minimised(title), expected, "minimised state of " + title)

    def listing(self):
        return self.ondix("ls")

    def assertListed(self, line, listing=None):
        """The listing holds this line (blanks at its end are not printed)."""
        listing = listing if listing is not None else self.listing()
        self.assertIn(line.rstrip(), [l[4:] for l in listing.splitlines() if l.startswith("    ")],
                      listing)

    # ---- Tests ----------------------------------------------------------------------

    def test_named_launch_list_info_stop_start_show_hide_close_relaunch(self):
        out = self.ok("mme", "l1", "mapper", ":hall")
        self.assertEqual(out.strip(), "")
        user = self.read_user()
        self.assertRegex(user, r"\[\[hall\]\]")
        self.assertIn("Type = MME", user)
        self.assertIn('/Input:"%s" /Output:"%s"' % (LINE1, MAPPER), user)
        self.assertNotIn("WindowName", user)
        self.assertNotIn("AutoStart", user)

        listing = self.listing()  # a second ondix.exe finds the window
        self.assertIn("Loaded repeaters (1):", listing)
        self.assertListed("Running   MME  hall", listing)

        info = flat(self.ondix("info", "hall"))
        self.assertIn("Running MME hall Name hall, from l1 to mapper.", info)
        pids = self.stand_in_pids()
        self.assertRegex(info, r"Window root \d+, process ID \d+\.")

        self.assertIn("Stopping Running   MME  hall", self.ondix("stop", "hall"))
        self.assertListed("Stopped   MME  hall")
        self.assertIn("Starting Stopped   MME  hall", self.ondix("start"))
        self.assertListed("Running   MME  hall")

        self.assertMinimised("hall:MME", True)  # launched minimised
        self.assertIn("Showing Running   MME  hall", self.ondix("show", "hall"))
        self.assertMinimised("hall:MME", False)
        self.assertIn("Hiding Running   MME  hall", self.ondix("hide", "hall"))
        self.assertMinimised("hall:MME", True)
        self.assertListed("Running   MME  hall")

        self.assertIn("Closing Running   MME  hall", self.ondix("close", "hall"))
        self.assertIn("Loaded repeaters: 0", self.listing())
        self.assertEqual(self.stand_in_pids(), [], "the program ended on WM_CLOSE")
        self.assertTrue(pids)

        # Launched again by name: the saved devices, started by the program itself.
        self.ok("launch", "hall")
        self.assertListed("Running   MME  hall")
        self.assertIn("from l1 to mapper.", flat(self.ondix("info", "hall")))
        # A saved repeater that is loaded is not offered again.
        self.assertIn("No matches found", self.ondix("launch"))

    def test_names_given_as_arguments_arrive_as_they_are(self):
        names = ["Bob's", 'dq"x y', "back\\slash"]
        for name in names:
            out = self.ondix("mme", "l1", "mapper", ":" + name)
            self.assertEqual(out.strip(), "", name)
        status, out = winfixture.run_program_status(self.exe, ["ls", "--json"], cwd=self.root,
                                                    stderr=subprocess.DEVNULL)
        self.assertEqual(status, 0, out)
        self.assertEqual(sorted(entry["name"] for entry in json.loads(out)), sorted(names))

    def test_launch_without_devices_is_shown_and_saves_nothing(self):
        self.ok("ks", "desk")
        self.assertListed("Stopped   KS   desk")
        self.assertMinimised("desk:KS", False)  # shown for setting up
        self.ok("mme")
        listing = self.listing()
        self.assertIn("Loaded repeaters (2):", listing)
        self.assertListed("Stopped   MME   to ", listing)
        self.assertNotIn("Repeaters", self.read_user())

    def test_input_and_output_options_start_by_themselves(self):
        self.ok("mme", "/Input:" + LINE2, "/Output:" + MAPPER)
        self.assertListed("Running   MME  l2 to mapper")
        self.assertNotIn("Repeaters", self.read_user())

    def test_device_that_matches_nothing_closes_the_new_window(self):
        r = self.result("mme", "l1", "nosuchdevice", ":bad")
        self.assertEqual(r.status, 2, r)
        self.assertIn("No matches found", r.stderr)
        self.assertIn("Loaded repeaters: 0", self.listing())
        self.assertEqual(self.stand_in_pids(), [])
        self.assertNotIn("bad", self.read_user())

    def test_hung_program_is_frozen_and_terminated_on_close(self):
        self.ok("ks", "stuck", mode="hung")
        self.assertListed("Frozen   KS   stuck")
        # Frozen is not stopped: start offers nothing.
        self.assertIn("No repeaters to choose from.", self.ondix("start", "all"))
        started = time.monotonic()
        out = self.ok("close", "stuck")
        self.assertIn("Closing Frozen   KS   stuck", out)
        self.assertGreater(time.monotonic() - started, 3.5, "closing waits about 4 s first")
        self.assertIn("Loaded repeaters: 0", self.listing())
        self.assertEqual(self.stand_in_pids(), [])

    def test_owned_window_shown_first_is_passed_over(self):
        # (Not l1 as destination: the private sound server may have an output of that name
        # too, and two equal names are offered for choice.)
        self.ok("mme", "l2", "mapper", ":own", mode="owned")
        self.assertListed("Running   MME  own")
        self.assertIn("from l2 to mapper.", flat(self.ondix("info", "own")))

    def test_program_without_window_fails_the_launch_and_stays(self):
        started = time.monotonic()
        r = self.result("mme", "l1", "mapper", ":ghost", mode="nowindow")
        self.assertEqual(r.status, 2, r)
        self.assertIn("Repeater not launched or window not found", r.stderr)
        self.assertGreater(time.monotonic() - started, 4)
        self.assertTrue(self.stand_in_pids(), "the started process is left running")
        self.assertNotIn("ghost", self.read_user())

    def test_missing_program_is_reported(self):
        with open(os.path.join(self.prog, "ondix.ini"), "w", newline="\r\n") as f:
            f.write("[Global]\nVACPath = %s\n" % host_path(os.path.join(self.root, "none")))
        env = {k: v for k, v in os.environ.items() if k != "ONDIX_FAKE_VAC_MODE"}
        status, out = winfixture.run_program_status(self.exe, ["mme"], cwd=self.root, env=env)
        self.assertEqual(status, 2, out)
        self.assertIn('Cannot start "', out)
        self.assertIn("audiorepeater.exe", out)

    @unittest.skipUnless(os.path.exists(FAKE_SOX), "needs the stand-in sox.exe")
    def test_vac_and_sox_repeaters_listed_together(self):
        self.ok("sox", "in.wav", "out.wav", ":s1")
        self.ok("mme", "l1", "mapper", ":v1")
        self.ok("ks", "/Input:Virtual Cable 1", "/Output:Virtual Cable 2")
        listing = self.listing()
        self.assertIn("Loaded repeaters (3):", listing)
        lines = [l.strip() for l in listing.splitlines() if l.startswith("    ")]
        self.assertEqual(lines, ["Running   KS   v1 to v2", "Running   MME  v1",
                                 "Running   SoX  s1"])
        # l1 is the line cable for MME and Virtual Cable 1 for KS.
        self.assertIn("Matching repeaters (2):", self.ondix("ls", "-f", "l1"))
        self.assertListed("Running   KS   v1 to v2", self.ondix("ls", "-f", "l1", "ks"))
        out = self.ok("close", "all")
        self.assertIn("Closing all repeaters", out)
        self.assertIn("Loaded repeaters: 0", self.listing())


if __name__ == "__main__":
    unittest.main()
