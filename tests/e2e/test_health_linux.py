"""Health of SoX repeaters on Linux, read from a private PulseAudio server with null
sinks and real sox: a repeater that carries a tone reads signal yes at the tone's level,
one that carries silence reads signal no, one whose sink is unloaded reads connected no
with the device the server moved it to, a stopped SoX process reads flowing no, a
watcher relaunches on its own device a repeater whose stream was moved elsewhere, and
without a server only alive is read; a loop reads its module's streams the same way.
On PulseAudio and on PipeWire's PulseAudio server alike: silence reads silent from the
first reading on (never ok, never unmeasured), a stopped loop too, and the delay shown
agrees with the real delay through the repeater (one recorder on both devices' monitors)
or says what it leaves out, and is not shown where the server does not measure it."""
import json
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import unittest

import pipewirefixture
import pulsefixture
from watchfixture import Watcher

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import healthdelay  # noqa: E402

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
NEEDED = ("pulseaudio", "pactl", "sox")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)

SINK1, SINK2, SINK3 = "ondix_test_sink_1", "ondix_test_sink_2", "ondix_test_sink_3"
# A sine of amplitude 0.5 peaks at 20 log10(0.5) dBFS.
TONE_AMPLITUDE = 0.5
TONE_DB = 20 * math.log10(TONE_AMPLITUDE)


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class HealthOfRepeaters(pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-health-"

    def setUp(self):
        super().setUp()
        self.addCleanup(self.close_all)

    def close_all(self):
        if pulsefixture.marked_sox():
            self.ondix("close", "all")
        for pid in pulsefixture.marked_sox():
            os.kill(pid, signal.SIGCONT)
            os.kill(pid, signal.SIGKILL)

    def ondix(self, *args):
        return subprocess.run([self.exe, *args], capture_output=True, text=True, env=self.env,
                              cwd=self.work, timeout=60, stdin=subprocess.DEVNULL)

    def pactl(self, *args):
        r = subprocess.run(["pactl", *args], capture_output=True, text=True, env=self.env,
                           timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def launch(self, source, destination, name):
        r = self.ondix("sox", source, destination, ":" + name)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def listed(self, name):
        """The repeater of this name from `ls --json --health`."""
        r = self.ondix("ls", "--json", "--health")
        self.assertEqual(r.returncode, 0, r.stderr)
        found = [o for o in json.loads(r.stdout) if o["name"] == name]
        self.assertEqual(len(found), 1, r.stdout)
        return found[0]

    def health_when(self, name, condition, timeout=15):
        """The health of the named repeater once `condition(health)` holds; fails with the
        last reading when it does not within `timeout` seconds."""
        last = {}

        def read():
            last["health"] = self.listed(name)["health"]
            return condition(last["health"])

        if not self.wait_for(read, timeout=timeout):
            self.fail("health never came to the awaited state: " + json.dumps(last, indent=1))
        return last["health"]

    def tone(self, sink, seconds=20):
        """Plays a 440 Hz sine of TONE_AMPLITUDE into a sink until the test ends."""
        p = subprocess.Popen(["sox", "-q", "-n", "-t", "pulseaudio", sink, "synth",
                              str(seconds), "sine", "440", "vol", str(TONE_AMPLITUDE)],
                             env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (p.kill(), p.wait()))
        return p

    # ---- tests ----

    def test_silence_reads_no_signal_and_a_tone_reads_its_level(self):
        self.launch(SINK1 + ".monitor", SINK2, "carrier")
        # Until its stream has filled its buffer and plays, nothing reaches the meter.
        h = self.health_when("carrier", lambda h: h["flowing"]["value"] == "yes" and
                             h["signal"]["value"] != "not measured")
        self.assertEqual(h["alive"]["value"], "yes")
        self.assertEqual(h["connected"]["value"], "yes", h)
        self.assertEqual(h["devices"], {"capture": SINK1 + ".monitor", "playback": SINK2})
        # Measured: a figure, which may be 0 at the moment the server is asked.
        self.assertIsNotNone(h["delay_ms"], h)
        self.assertGreaterEqual(h["delay_ms"], 0, h)
        # Nothing plays into the source: the null sink's monitor gives digital silence.
        self.assertEqual(h["signal"]["value"], "no", h)
        self.assertLess(h["level_dbfs"], -60)
        self.assertEqual(h["summary"], "silent")
        self.assertRegex(self.ondix("ls", "--health").stdout, r"Running +SoX +carrier +silent\n")

        self.tone(SINK1)
        # (A stream just started may read late until its buffers settle.)
        h = self.health_when("carrier",
                             lambda h: h["signal"]["value"] == "yes" and not h.get("late"))
        self.assertAlmostEqual(h["level_dbfs"], TONE_DB, delta=3, msg=h)
        self.assertEqual(h["summary"], "ok")
        self.assertIsNone(h["signal"]["reason"])
        self.assertRegex(self.ondix("ls", "--health").stdout, r"Running +SoX +carrier +ok\n")
        info = self.ondix("info", "carrier").stdout
        for line in ("Alive: yes.", "Connected: yes.", "Flowing: yes.", "Signal: yes.",
                     f"Captures from {SINK1}.monitor.", f"Plays to {SINK2}."):
            self.assertIn(line + "\n", info)
        self.assertRegex(info, r"Delay \d+ ms[^\n]*\.\nLevel -\d+\.\d dBFS\.\n")

    def test_a_loop_carrying_a_tone_reads_its_module_streams_and_level(self):
        r = self.ondix("loop", SINK1 + ".monitor", SINK2, ":ring")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.addCleanup(self.ondix, "close", "ring")
        self.tone(SINK1)
        h = self.health_when("ring", lambda h: h["signal"]["value"] == "yes")
        self.assertEqual(h["connected"]["value"], "yes", h)
        self.assertEqual(h["flowing"]["value"], "yes", h)
        self.assertEqual(h["devices"], {"capture": SINK1 + ".monitor", "playback": SINK2})
        self.assertAlmostEqual(h["level_dbfs"], TONE_DB, delta=3, msg=h)
        # Measured: a figure, which may be 0 at the moment the server is asked.
        self.assertIsNotNone(h["delay_ms"], h)
        self.assertGreaterEqual(h["delay_ms"], 0, h)

    def test_plain_listing_reads_no_health(self):
        self.launch(SINK1 + ".monitor", SINK2, "plain")
        r = self.ondix("ls", "--json")
        self.assertNotIn("health", json.loads(r.stdout)[0])
        self.assertRegex(self.ondix("ls").stdout, r"Running +SoX +plain\n$")

    def test_without_a_sound_server_only_alive_is_read_and_the_rest_says_why(self):
        self.launch(SINK1 + ".monitor", SINK2, "orphan")
        env = dict(self.env, PULSE_SERVER="unix:" + os.path.join(self.work, "no-server"))
        r = subprocess.run([self.exe, "ls", "--json", "--health"], capture_output=True,
                           text=True, env=env, cwd=self.work, timeout=60,
                           stdin=subprocess.DEVNULL)
        self.assertEqual(r.returncode, 0, r.stderr)
        h = json.loads(r.stdout)[0]["health"]
        self.assertEqual(h["alive"]["value"], "yes")
        self.assertEqual(h["summary"], "unmeasured")
        for layer in ("connected", "flowing", "signal"):
            self.assertEqual(h[layer]["value"], "not measured", h)
            self.assertIn("sound server", h[layer]["reason"])
        self.assertIsNone(h["delay_ms"])

    def test_unloaded_sink_reads_connected_no_with_the_device_moved_to(self):
        module, name, arguments = next(
            line.split("\t")[:3] for line in self.pactl("list", "short", "modules").splitlines()
            if f"sink_name={SINK3} " in line)
        self.launch(SINK1 + ".monitor", SINK3, "mover")
        self.health_when("mover", lambda h: h["connected"]["value"] == "yes")
        self.pactl("unload-module", module)
        self.addCleanup(self.pactl, "load-module", name, arguments)
        h = self.health_when("mover", lambda h: h["connected"]["value"] != "yes")
        self.assertEqual(h["connected"]["value"], "no", h)
        self.assertEqual(h["summary"], "moved")
        moved_to = h["devices"]["playback"]
        self.assertIn(moved_to, (SINK1, SINK2))
        # The server's own word on where the stream went.
        pid = self.listed("mover")["handle"]["id"]
        inputs = self.pactl("list", "sink-inputs")
        sinks = dict(line.split("\t")[:2] for line in self.pactl("list", "short", "sinks").splitlines())
        block = next(b for b in inputs.split("\n\n") if f'application.process.id = "{pid}"' in b)
        sink_index = next(line.split(":")[1].strip() for line in block.splitlines()
                          if line.strip().startswith("Sink:"))
        self.assertEqual(moved_to, sinks[sink_index])
        self.assertIn(moved_to, h["connected"]["reason"])
        self.assertIn(SINK3, h["connected"]["reason"])
        self.assertRegex(self.ondix("ls", "--health").stdout, r"Running +SoX +mover +moved\n")

    def stream_of(self, pid):
        """The index of the playback stream (sink input) of this process."""
        for block in self.pactl("list", "sink-inputs").split("\n\n"):
            if f'application.process.id = "{pid}"' in block:
                return block.split("#", 1)[1].split()[0]
        self.fail(f"no playback stream of process {pid}")

    def test_watch_relaunches_a_repeater_moved_off_its_device_onto_it(self):
        path = os.path.join(self.work, "rooms.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"SoX {SINK1}.monitor {SINK3} :hall\n")
        w = Watcher(self.exe, path, self.env, self.work)
        self.addCleanup(w.stop)
        w.expect(r"^launched hall$")
        h = self.health_when("hall", lambda h: h["connected"]["value"] == "yes")
        old = self.listed("hall")["handle"]["id"]
        # The device stays; only the stream goes elsewhere, as a user or the server may.
        self.pactl("move-sink-input", self.stream_of(old), SINK2)
        w.expect(rf"^closed hall \(device gone: {SINK3}\)$")
        w.expect(rf"^relaunched hall \(device back: {SINK3}\)$")
        h = self.health_when("hall", lambda h: h["connected"]["value"] == "yes")
        self.assertEqual(h["devices"]["playback"], SINK3)
        self.assertNotEqual(self.listed("hall")["handle"]["id"], old)

    def test_stopped_process_reads_not_flowing_and_flowing_again_when_continued(self):
        self.launch(SINK1 + ".monitor", SINK2, "sleeper")
        self.health_when("sleeper", lambda h: h["flowing"]["value"] == "yes")
        pid = self.listed("sleeper")["handle"]["id"]
        os.kill(pid, signal.SIGSTOP)
        self.addCleanup(os.kill, pid, signal.SIGCONT)
        h = self.health_when("sleeper", lambda h: h["flowing"]["value"] == "no", timeout=2)
        self.assertEqual(h["summary"], "stalled")
        self.assertEqual(h["alive"]["value"], "yes")
        os.kill(pid, signal.SIGCONT)
        self.health_when("sleeper", lambda h: h["flowing"]["value"] == "yes")


class SilenceAndDelay:
    """What both servers are held to (self.env, self.exe, self.work, self.pactl)."""

    def run_ondix(self, *args):
        return subprocess.run([self.exe, *args], capture_output=True, text=True, env=self.env,
                              cwd=self.work, timeout=60, stdin=subprocess.DEVNULL)

    def healths(self):
        """{name: health} from `ls --json --health`."""
        r = self.run_ondix("ls", "--json", "--health")
        self.assertEqual(r.returncode, 0, r.stderr)
        return {o["name"]: o["health"] for o in json.loads(r.stdout)}

    def test_silence_reads_silent_from_the_first_reading_on(self):
        # A SoX repeater whose source is silent, read at once after its launch, and a
        # stopped loop with a tone at its source: the server still hands the meter samples,
        # of silence, so they read silent, never ok and never unmeasured.
        tone = subprocess.Popen(["sox", "-q", "-n", "-t", "pulseaudio", SINK3, "synth", "60",
                                 "sine", "440", "vol", str(TONE_AMPLITUDE)],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (tone.kill(), tone.wait()))
        r = self.run_ondix("loop", SINK3 + ".monitor", SINK2, ":muted")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.run_ondix("stop", "muted").returncode, 0)
        r = self.run_ondix("sox", SINK1 + ".monitor", SINK2, ":hush")
        self.assertEqual(r.returncode, 0, r.stderr)
        for _ in range(5):
            healths = self.healths()
            for name in ("hush", "muted"):
                h = healths[name]
                self.assertEqual((h["summary"], h["signal"]["value"]), ("silent", "no"),
                                 name + ": " + json.dumps(h))
                if h["level_dbfs"] is not None:  # a muted stream needs no meter
                    self.assertLessEqual(h["level_dbfs"], -60)

    def test_the_delay_shown_is_the_real_delay_or_says_what_it_leaves_out(self):
        healthdelay.make_bus(self.pactl)
        self.assertTrue(self.wait_for(lambda: "spk" in self.pactl("list", "short", "sinks")))
        for kind in ("loop", "sox"):
            with self.subTest(kind=kind):
                r = self.run_ondix(kind, "cable1.monitor", "spk", ":" + kind)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.addCleanup(self.run_ondix, "close", kind)
                self.wait_for(lambda: self.healths()[kind]["flowing"]["value"] == "yes")
                if not self.TELLS_DELAYS:
                    # No delay of a stream is known: none is shown, and the note says why.
                    for h in (self.healths()[kind] for _ in range(3)):
                        self.assertIsNone(h["delay_ms"], h)
                        self.assertIn("tells no delay", h["delay_note"])
                    self.assertIn("Delay not measured (", self.run_ondix("info", kind).stdout)
                    continue
                delays, healths = healthdelay.measure(self.env, self.work,
                                                      lambda: self.healths()[kind])
                self.assertGreaterEqual(len(delays), 3, "bursts through the repeater")
                real = statistics.median(delays)
                for h in healths:
                    if h["delay_ms"] is None:
                        self.assertTrue(h["delay_note"], "no delay shown, and no reason: " +
                                        json.dumps(h))
                shown = [h["delay_ms"] for h in healths if h["delay_ms"] is not None]
                self.assertTrue(shown, healths)
                health = statistics.median(shown)
                note = healths[-1]["delay_note"]
                if note:
                    self.assertIn("not counted", note)
                    self.assertLessEqual(health, real + 20, (real, shown, note))
                else:
                    self.assertAlmostEqual(health, real, delta=20, msg=(real, shown))
                self.run_ondix("close", kind)


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class SilenceAndDelayOnPulseAudio(SilenceAndDelay, pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-health-pa-"
    TELLS_DELAYS = True

    def setUp(self):
        super().setUp()
        self.addCleanup(self.run_ondix, "close", "all")

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], capture_output=True, text=True, env=self.env,
                              timeout=30).stdout


@unittest.skipUnless(AVAILABLE, "needs the posix build and SoX")
class SilenceAndDelayOnPipeWire(pipewirefixture.OnPipeWire, SilenceAndDelay, unittest.TestCase):
    TELLS_DELAYS = False
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-health-pw-"
    SINKS = ("pw_one", "pw_two", SINK1, SINK2, SINK3)

    def setUp(self):
        if pulsefixture.marked_sox():
            self.skipTest("SoX repeaters of another Ondix are running")
        self.work = tempfile.mkdtemp(dir=self.root)
        self.addCleanup(self.run_ondix, "close", "all")

    wait_for = pulsefixture.SoXTestCase.wait_for


if __name__ == "__main__":
    unittest.main()
