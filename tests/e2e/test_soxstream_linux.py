"""What a SoX repeater's streams show the sound server, with a private PulseAudio server
(its stream memory, module-stream-restore, loaded), the real sox and the ondix binary:
each repeater's streams carry its own name and identity, so a volume set for one name
comes back with that name and no other; names that hold quotes, blanks or '=' stay one
value; and the latency aim of [Global] reaches the SoX process alone."""
import json
import os
import shutil
import subprocess
import unittest

import pulsefixture

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
NEEDED = ("pulseaudio", "pactl", "sox")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)

SINK1, SINK2, SINK3 = "ondix_test_sink_1", "ondix_test_sink_2", "ondix_test_sink_3"


def environ_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        entries = f.read().split(b"\0")
    return dict(e.decode(errors="replace").split("=", 1) for e in entries if b"=" in e)


@unittest.skipUnless(AVAILABLE, "needs the Linux build, pulseaudio, pactl and sox")
class SoXStreamIdentity(pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-soxstream-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        r = cls.pactl_run("load-module", "module-stream-restore")
        if r.returncode != 0:
            cls.tearDownClass()
            raise unittest.SkipTest("module-stream-restore does not load: " + r.stderr)

    @classmethod
    def pactl_run(cls, *args):
        return subprocess.run(["pactl", *args], env=cls.env, capture_output=True, text=True,
                              timeout=30)

    def setUp(self):
        super().setUp()
        with open(self.user_file, "w"):
            pass
        self.addCleanup(self.close_all)

    def ondix(self, *args):
        return subprocess.run([self.exe, *args], capture_output=True, text=True, env=self.env,
                              cwd=self.work, timeout=60, stdin=subprocess.DEVNULL)

    def launched(self, *args):
        r = self.ondix(*args)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""), args)

    def streams(self, kind):
        r = self.pactl_run("-f", "json", "list", kind)
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout)

    def stream_of(self, pid, kind="sink-inputs"):
        """The one stream of this kind that the process opened, once it is there."""
        found = []

        def there():
            found[:] = [s for s in self.streams(kind)
                        if s["properties"].get("application.process.id") == str(pid)]
            return len(found) == 1
        self.assertTrue(self.wait_for(there), f"no {kind} stream of process {pid}")
        return found[0]

    def repeater_pid(self, name):
        pids = [pid for pid, n in pulsefixture.marked_sox().items() if n == name]
        self.assertEqual(len(pids), 1, name)
        return pids[0]

    @staticmethod
    def percents(stream):
        return {channel["value_percent"] for channel in stream["volume"].values()}

    def test_volume_set_for_a_name_returns_with_that_name_alone(self):
        self.launched("sox", SINK1 + ".monitor", SINK2, ":desk")
        desk = self.stream_of(self.repeater_pid("desk"))
        self.assertEqual(desk["properties"]["application.name"], "desk")
        self.assertEqual(desk["properties"]["application.id"], "ondix.desk")
        recorded = self.stream_of(self.repeater_pid("desk"), "source-outputs")
        self.assertEqual(recorded["properties"]["application.id"], "ondix.desk")
        self.assertEqual(self.percents(desk), {"100%"})

        r = self.pactl_run("set-sink-input-volume", str(desk["index"]), "20%")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.ondix("close", "desk")
        self.assertEqual(pulsefixture.marked_sox(), {})

        self.launched("launch", "desk")
        again = self.stream_of(self.repeater_pid("desk"))
        self.assertNotEqual(again["index"], desk["index"])
        self.assertEqual(self.percents(again), {"20%"})

        # Another name, an unnamed repeater and a SoX of someone else's keep full volume.
        self.launched("sox", SINK1 + ".monitor", SINK3, ":hall")
        self.assertEqual(self.percents(self.stream_of(self.repeater_pid("hall"))), {"100%"})
        self.launched("sox", SINK2 + ".monitor", SINK3)
        unnamed = self.stream_of(self.repeater_pid(""))
        self.assertEqual(unnamed["properties"]["application.name"],
                         f"{SINK2}.monitor -> {SINK3}")
        self.assertEqual(self.percents(unnamed), {"100%"})
        plain = subprocess.Popen(["sox", "-q", "-n", "-t", "pulseaudio", SINK3,
                                  "synth", "30", "sine", "440"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (plain.kill(), plain.wait()))
        foreign = self.stream_of(plain.pid)
        self.assertEqual(foreign["properties"]["application.name"], "SoX")
        self.assertNotIn("application.id", foreign["properties"])
        self.assertEqual(self.percents(foreign), {"100%"})

    def test_names_with_quotes_blanks_and_equals_stay_one_value(self):
        baseline = set(self.stream_of_plain_sox()["properties"])
        for name in ['my "desk" x=1', "desk\" application.id=\"evil", "Bob's mic",
                     "back\\slash\\", "a\\\" media.role=\"phone"]:
            with self.subTest(name=name):
                self.launched("sox", SINK1 + ".monitor", SINK2, ":" + name)
                props = self.stream_of(self.repeater_pid(name))["properties"]
                self.assertEqual(props["application.name"], name)
                self.assertEqual(props["application.id"], "ondix." + name)
                # Nothing beyond the identity was added: no injected key.
                self.assertEqual(set(props) - baseline, {"application.id"})
                self.ondix("close", "all")

    def stream_of_plain_sox(self):
        """The properties SoX's stream has without Ondix, from a sox started by hand."""
        plain = subprocess.Popen(["sox", "-q", "-n", "-t", "pulseaudio", SINK3,
                                  "synth", "30", "sine", "440"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return self.stream_of(plain.pid)
        finally:
            plain.kill()
            plain.wait()

    def test_latency_aim_reaches_the_sox_process_alone(self):
        own = dict(self.env, SOX_OPTS="--temp /tmp")
        for setting, latency, options in [("80", "80", "--buffer 1536 --temp /tmp"),
                                          ("", None, "--temp /tmp"), ("0", None, "--temp /tmp")]:
            with self.subTest(setting=setting):
                with open(self.user_file, "w") as f:
                    f.write(f"[Global]\nSoXLatencyMs = {setting}\n")
                r = subprocess.run([self.exe, "sox", SINK1 + ".monitor", SINK2, ":aim"],
                                   capture_output=True, text=True, env=own, cwd=self.work,
                                   timeout=60, stdin=subprocess.DEVNULL)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
                env = environ_of(self.repeater_pid("aim"))
                self.assertEqual(env.get("PULSE_LATENCY_MSEC"), latency)
                self.assertEqual(env.get("SOX_OPTS"), options)
                self.assertIn('application.id="ondix.aim"', env.get("PULSE_PROP", ""))
                self.ondix("close", "all")
        # The defaults file's own aim applies when the user file says nothing.
        with open(self.user_file, "w"):
            pass
        defaults = os.path.join(self.prog, "ondix_defaults.ini")
        with open(defaults, encoding="utf-8") as f:
            shipped = [line.split("=", 1)[1].strip() for line in f
                       if line.replace(" ", "").startswith("SoXLatencyMs=")]
        self.assertEqual(len(shipped), 1, "ondix_defaults.ini sets SoXLatencyMs once")
        self.launched("sox", SINK1 + ".monitor", SINK2, ":aim")
        self.assertEqual(environ_of(self.repeater_pid("aim")).get("PULSE_LATENCY_MSEC"),
                         shipped[0])
        self.ondix("close", "all")

    def test_a_latency_aim_that_is_no_number_is_refused_before_sox_starts(self):
        with open(self.user_file, "w") as f:
            f.write("[Global]\nSoXLatencyMs = fast\n")
        r = self.ondix("sox", SINK1 + ".monitor", SINK2, ":aim")
        self.assertEqual(r.returncode, 2)
        self.assertIn('SoXLatencyMs in section Global must be a whole number of milliseconds '
                      'from 0 to 10000, not "fast"', r.stderr)
        # A SoX that the program started would be there once the program has ended.
        self.assertEqual(pulsefixture.marked_sox(), {})


if __name__ == "__main__":
    unittest.main()
