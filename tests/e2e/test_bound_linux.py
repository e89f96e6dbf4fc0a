"""The bound on a repeater's delay on Linux with real parts: the DelayBoundMs setting and
the --delay-bound option of SoX and loop lines (refused when bad, saved, shown by edit and
info, applied), the `late` health word, and watch relaunching what stays over its bound on
a rig of two clocks: a module-pipe-source fed by bench/pacer.py 2 % fast against a
module-pipe-sink drained on the machine's clock."""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest

import pulsefixture
from watchfixture import Watcher

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
EDITOR = os.path.join(FIXTURES, "editor", "editor")
NEEDED = ("pulseaudio", "pactl", "sox")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)
PACER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench",
                     "pacer.py")
SINK1, SINK2, SINK3 = "ondix_test_sink_1", "ondix_test_sink_2", "ondix_test_sink_3"


class BoundCase(pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-bound-"

    def setUp(self):
        super().setUp()
        self.write_user("")
        self.addCleanup(self.close_all)

    def write_user(self, text):
        with open(self.user_file, "w", encoding="utf-8") as f:
            f.write(text)

    def read_user(self):
        with open(self.user_file, encoding="utf-8") as f:
            return f.read()

    def ok(self, *args, plan=None):
        env = None
        if plan is not None:
            plan_file = os.path.join(self.work, "plan.txt")
            with open(plan_file, "w", encoding="utf-8") as f:
                f.write("".join(s + "\n" for s in ["wait 1"] + plan))
            env = dict(self.env, ONDIX_FAKE_EDITOR_PLAN=plan_file)
        r = subprocess.run([self.exe, *args], capture_output=True, text=True,
                           env=env or self.env, cwd=self.work, timeout=120,
                           stdin=subprocess.DEVNULL)
        self.assertEqual(r.returncode, 0, f"{args}: {r.stdout}{r.stderr}")
        return r.stdout

    def health(self):
        """{name: health object} of the loaded repeaters."""
        return {o["name"]: o["health"] for o in json.loads(self.ok("ls", "--json", "--health"))}

    def sox_args(self, name):
        """The arguments of the SoX process of the repeater `name`."""
        pid = next(p for p, n in pulsefixture.marked_sox().items() if n == name)
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [w.decode() for w in f.read().split(b"\0")]


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class BoundOnNullSinks(BoundCase):

    def test_bad_bounds_are_refused_naming_the_option_or_the_setting(self):
        cases = [  # (user file, launch words, what the error names)
            ("", ["sox", f"{SINK1}.monitor", SINK2, "--delay-bound", "soon"], "--delay-bound"),
            ("", ["sox", f"{SINK1}.monitor", SINK2, "--delay-bound=-5"], "--delay-bound"),
            ("", ["loop", f"{SINK1}.monitor", SINK2, "--delay-bound", "60001"], "--delay-bound"),
            ("", ["loop", f"{SINK1}.monitor", SINK2, "--delay-bound"], "--delay-bound"),
            ("[Global]\nDelayBoundMs = 1.5\n", ["sox", f"{SINK1}.monitor", SINK2],
             "DelayBoundMs"),
            ("[Global]\nDelayBoundMs = lots\n", ["loop", f"{SINK1}.monitor", SINK2],
             "DelayBoundMs"),
            ("[Global]\nDelayBoundMs = -1\n", ["watch", "rooms.txt"], "DelayBoundMs"),
        ]
        with open(os.path.join(self.work, "rooms.txt"), "w") as f:
            f.write(f"SoX {SINK1}.monitor {SINK2} :desk\n")
        for user, words, named in cases:
            with self.subTest(words=words, user=user):
                self.write_user(user)
                r = subprocess.run([self.exe, *words], capture_output=True, text=True,
                                   env=self.env, cwd=self.work, timeout=60,
                                   stdin=subprocess.DEVNULL)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertIn(named, r.stderr)
                self.assertEqual(pulsefixture.marked_sox(), {}, "nothing was started")
                self.assertEqual(self.ok("ls").strip(), "Loaded repeaters: 0")

    def test_a_bound_given_as_an_option_is_saved_shown_and_kept_out_of_sox(self):
        self.ok("sox", f"{SINK1}.monitor", SINK2, "--delay-bound", "800", ":desk")
        self.ok("loop", f"{SINK2}.monitor", SINK3, "--delay-bound=700", ":hall")
        self.ok("sox", f"{SINK3}.monitor", SINK1, ":plain")
        saved = self.read_user()
        self.assertRegex(saved, r'\[\[desk\]\][^[]*Options = "? ?--delay-bound 800"?\n')
        self.assertIn("Options = --latency 30 --delay-bound 700", saved)
        self.assertFalse(any("delay-bound" in w for w in self.sox_args("desk")[1:-1]
                             if not w.startswith("--comment=")),
                         "the option is Ondix's: SoX never gets it")
        # A stream just started may read late until its buffers settle: wait for a reading
        # with both under their bounds, then everything must agree with it.
        readings = []

        def settled():
            readings.append(self.health())
            return not (readings[-1]["desk"]["late"] or readings[-1]["hall"]["late"])
        self.assertTrue(self.wait_for(settled), readings[-1])
        health = readings[-1]
        self.assertEqual(health["desk"]["delay_bound_ms"], 800)
        self.assertEqual(health["hall"]["delay_bound_ms"], 700)
        self.assertEqual(health["plain"]["delay_bound_ms"], 500, "the default")
        for name, bound in (("desk", 800), ("hall", 700)):
            self.assertFalse(health[name]["late"], health[name])
            self.assertRegex(self.ok("info", name), rf"Delay \d+ ms.*; within its bound {bound} ms\.")
        lines = self.ok("ls", "--saved")
        self.assertIn("desk", lines)
        # A launch of the saved entry keeps it; a second launch from the saved name too.
        self.ok("close", "desk")
        self.ok("launch", "desk")
        self.assertEqual(self.health()["desk"]["delay_bound_ms"], 800)

    def test_apply_sets_a_bound_and_a_changed_bound_relaunches(self):
        path = os.path.join(self.work, "rooms.txt")
        with open(path, "w") as f:
            f.write(f"desk: SoX {SINK1}.monitor {SINK2} --delay-bound 900\n"
                    f"hall: Loop {SINK2}.monitor {SINK3} --delay-bound 400\n")
        self.ok("apply", path)
        health = self.health()
        self.assertEqual((health["desk"]["delay_bound_ms"], health["hall"]["delay_bound_ms"]),
                         (900, 400))
        before = {n: p for p, n in pulsefixture.marked_sox().items()}
        with open(path, "w") as f:
            f.write(f"desk: SoX {SINK1}.monitor {SINK2} --delay-bound 1200\n"
                    f"hall: Loop {SINK2}.monitor {SINK3} --delay-bound 400\n")
        self.ok("apply", path)
        after = {n: p for p, n in pulsefixture.marked_sox().items()}
        self.assertNotEqual(before["desk"], after["desk"], "a new bound is a new repeater")
        self.assertEqual(self.health()["desk"]["delay_bound_ms"], 1200)

    @unittest.skipUnless(os.path.exists(EDITOR), "needs the stand-in editor")
    def test_edit_shows_the_bound_and_applies_a_changed_one(self):
        self.write_user(f"[Global]\neditor = {EDITOR}\neditorTerminal = no\n")
        self.ok("sox", f"{SINK1}.monitor", SINK2, "--delay-bound", "800", ":desk")
        copy = os.path.join(self.work, "initial.txt")
        self.ok("edit", plan=[f"copy {copy}", "exit 0"])
        with open(copy, encoding="utf-8") as f:
            text = f.read()
        line = next(l for l in text.splitlines() if l.startswith("desk:"))
        self.assertIn("--delay-bound 800", line)
        changed = text.replace("--delay-bound 800", "--delay-bound 650")
        self.ok("edit", plan=["set " + changed.replace("\\", "\\\\").replace("\n", "\\n"),
                              "save lf", "exit 0"])
        self.assertEqual(self.health()["desk"]["delay_bound_ms"], 650)
        self.assertIn("--delay-bound 650", self.read_user())


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class BoundOnTwoClocks(BoundCase):
    """mic runs 20000 ppm fast against spk: a loop cannot steer its resampler that far, so
    its delay grows some 13 ms a second; a SoX repeater's grows too, but in SoX's own
    buffer, where the sound server does not count it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        run = os.path.join(cls.root, "run")
        os.makedirs(run)
        env = dict(cls.env)
        for args in (["module-pipe-source", "source_name=mic", f"file={run}/mic.fifo"],
                     ["module-pipe-sink", "sink_name=spk", f"file={run}/spk.fifo"]):
            subprocess.run(["pactl", "load-module", *args, "format=s16le", "rate=48000",
                            "channels=2"], env=env, check=True, capture_output=True,
                           timeout=30)
        cls.pacer = subprocess.Popen(
            [sys.executable, PACER, "run", "--source", f"{run}/mic.fifo", "--sink",
             f"{run}/spk.fifo", "--seconds", "900", "--source-ppm", "20000", "--out", run],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.pacer.kill()
        cls.pacer.wait()
        super().tearDownClass()

    def test_late_health_word_and_the_drift_note(self):
        # spk's pipe alone holds 341 ms: a bound of 100 ms is crossed from the start.
        self.ok("sox", "mic", "spk", "--delay-bound", "100", ":drifty")
        self.assertTrue(self.wait_for(lambda: self.health()["drifty"]["late"]))
        # The word reads `silent` while the level falls in the drift signal's pauses (half
        # a second in four): the layers that read no come first.
        self.assertTrue(self.wait_for(
            lambda: re.search(r"(?m)\bdrifty\s+late$", self.ok("ls", "--health"))))
        info = self.ok("info", "drifty")
        self.assertRegex(info, r"Delay \d+ ms .*; over its bound 100 ms\.")
        self.assertIn("not corrected for the drift between the clocks of its two devices", info)
        self.assertIn("a loop repeater's is corrected", info)

    def test_watch_relaunches_what_stays_over_its_bound_and_leaves_the_rest(self):
        path = os.path.join(self.work, "rooms.txt")
        with open(path, "w") as f:
            f.write("SoX mic spk --delay-bound 100 :drifty\n"
                    "Loop mic spk --delay-bound 600 :fast\n"
                    f"Loop {SINK1}.monitor {SINK2} :steady\n")
        w = Watcher(self.exe, path, self.env, self.work)
        self.addCleanup(w.stop)
        w.expect(r"^watching ")
        # Its delay may include the clock drift watch reckons once it has followed the
        # devices' clocks for 20 s.
        first = w.expect(r"^relaunched drifty \(delay \d+ ms( with \d+ ms of clock drift)?, "
                         r"over its bound of 100 ms for 1\d s\)$", timeout=60)
        self.assertTrue(first)
        w.expect(r"^backing off drifty: closed, delay \d+ ms( with \d+ ms of clock drift)?, "
                 r"over its bound of 100 ms for "
                 r"1\d s, again \d+ s after the last time, next try in 1 s$", timeout=60)
        w.expect(r"^relaunched fast \(delay \d+ ms, over its bound of 600 ms for 1\d s\)$",
                 timeout=120)
        w.stop(signal.SIGTERM)
        self.assertFalse([e for _, e in w.seen if "steady" in e and not e.startswith("launched")],
                         "the loop between two devices of one clock is left alone")

    def test_watch_relaunches_a_sox_repeater_whose_sound_piles_up_unseen(self):
        # The server reads some 400 ms through the pipes, well within 1000 ms, for good:
        # the 20 ms a second that mic gives beyond what spk takes piles up inside SoX. Watch
        # follows both devices' clocks and adds it; after 30 s it is over the bound.
        path = os.path.join(self.work, "creep.txt")
        with open(path, "w") as f:
            f.write("SoX mic spk --delay-bound 1000 :creeping\n")
        w = Watcher(self.exe, path, self.env, self.work)
        self.addCleanup(w.stop)
        w.expect(r"^launched creeping$")
        event = w.expect(r"^relaunched creeping \(delay (\d+) ms with (\d+) ms of clock drift, "
                         r"over its bound of 1000 ms for 1\d s\)$", timeout=120)
        delay, drift = (int(x) for x in re.search(r"delay (\d+) ms with (\d+) ms", event).groups())
        self.assertLess(delay - drift, 1000, "the server's reading alone is within the bound")
        # 20000 ppm for the 40 s or so it ran: about 800 ms.
        self.assertGreater(drift, 500)


if __name__ == "__main__":
    unittest.main()
