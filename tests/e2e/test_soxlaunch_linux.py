"""How a SoX launch is confirmed, with a private PulseAudio server, the real sox and the
ondix binary: a repeater between devices counts as launched once its streams are connected
on the server, also when SoX is slow to start (a stand-in waits, then becomes the real
sox), and one whose streams never come fails within the time limit with SoX's words and is
ended. Names with blanks in front of a line, as a user writes them, launch under the whole
name through apply, or are refused with the quoted form."""
import json
import os
import shutil
import subprocess
import unittest

import pulsefixture

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
NEEDED = ("pulseaudio", "pactl", "sox")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)
SLOW_SOX = os.path.join(FIXTURES, "slow", "sox")

SINK1, SINK2 = "ondix_test_sink_1", "ondix_test_sink_2"


@unittest.skipUnless(AVAILABLE, "needs the Linux build, pulseaudio, pactl and sox")
class SoXLaunchConfirmation(pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-soxlaunch-"

    def setUp(self):
        super().setUp()
        with open(self.user_file, "w"):
            pass
        self.addCleanup(self.close_all)

    def ondix(self, *args, input=None, env=None):
        return subprocess.run([self.exe, *args], capture_output=True, text=True,
                              env=env or self.env, cwd=self.work, timeout=60, input=input,
                              stdin=None if input is not None else subprocess.DEVNULL)

    def slow_sox(self, **variables):
        """The environment of a program whose SoX is the slow stand-in."""
        if not os.access(SLOW_SOX, os.X_OK):
            self.skipTest("the slow stand-in is not built: " + SLOW_SOX)
        with open(self.user_file, "w") as f:
            f.write(f"[Global]\nSoXPath = {os.path.dirname(SLOW_SOX)}\n")
        return dict(self.env, **variables)

    def health(self):
        r = self.ondix("ls", "--json", "--health")
        self.assertEqual(r.returncode, 0, r.stderr)
        return {entry["name"]: entry["health"] for entry in json.loads(r.stdout)}

    def read_user_file(self):
        with open(self.user_file, encoding="utf-8") as f:
            return f.read()

    def test_a_launch_between_devices_ends_once_its_streams_are_connected(self):
        env = self.slow_sox(ONDIX_REAL_SOX=shutil.which("sox"), ONDIX_SLOW_MS="1500")
        r = self.ondix("sox", SINK1 + ".monitor", SINK2, ":late", env=env)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        # At once, with no wait: a launch that said it was done has its streams.
        health = self.health()["late"]
        self.assertEqual(health["connected"], {"value": "yes", "reason": None})
        self.assertEqual(health["devices"], {"capture": SINK1 + ".monitor", "playback": SINK2})
        self.assertIn("[[late]]", self.read_user_file())

        # Through apply too, several lines confirmed together.
        text = "".join(f"late{i}: SoX {SINK1}.monitor {SINK2} vol 0.{i}\n" for i in range(1, 4))
        r = self.ondix("apply", "-", input=text, env=env)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        health = self.health()
        for i in range(1, 4):
            self.assertEqual(health[f"late{i}"]["connected"]["value"], "yes", health)

    def test_a_launch_whose_streams_never_come_fails_with_soxs_words_and_is_ended(self):
        env = self.slow_sox(ONDIX_SLOW_SAY="sox WARN pulseaudio: still waiting for the server")
        r = self.ondix("sox", SINK1 + ".monitor", SINK2, ":hung", env=env)
        self.assertEqual((r.returncode, r.stdout), (2, ""), r.stderr)
        self.assertRegex(r.stderr, r"^SoX process run failure: SoX \S+ \S+ :hung \(sox WARN "
                                   r"pulseaudio: still waiting for the server; its streams were "
                                   r"not connected on the sound server within 5 s: .+; it was "
                                   r"ended\)\n$")
        self.assertEqual(pulsefixture.marked_sox(), {}, "the hung process is left running")
        self.assertNotIn("[[hung]]", self.read_user_file())

        # In apply the line fails and is counted; the others are applied.
        text = (f"hung: SoX {SINK1}.monitor {SINK2}\n"
                f"file: SoX {SINK1}.monitor {self.work}/take.wav\n")
        r = self.ondix("apply", "-", input=text, env=dict(
            env, ONDIX_SLOW_MS="0", ONDIX_REAL_SOX=shutil.which("sox")))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        r = self.ondix("apply", "-", input=text + f"never: SoX {SINK2}.monitor {SINK1}\n",
                       env=env)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("still waiting for the server", r.stdout)
        self.assertCountEqual(pulsefixture.marked_sox().values(), ["hung", "file"])

    def test_names_with_blanks_in_front_launch_whole_through_apply(self):
        text = 'my desk: SoX "|exec sleep 900" -n\nb b: sox "|exec sleep 900" -n vol 0.5\n'
        r = self.ondix("apply", "-", input=text)
        self.assertEqual((r.returncode, r.stderr), (0, ""), r.stdout)
        self.assertNotIn("No saved repeater", r.stdout)
        self.assertCountEqual(pulsefixture.marked_sox().values(), ["my desk", "b b"])
        self.assertIn("[[my desk]]", self.read_user_file())
        # The same file again changes nothing.
        pids = sorted(pulsefixture.marked_sox())
        r = self.ondix("apply", "-", input=text)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(sorted(pulsefixture.marked_sox()), pids)

        # A name with blanks that no type word follows launches and looks up nothing.
        r = self.ondix("apply", "-", input=text + "my hall: desk\n")
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn('"my hall": desk', " ".join(r.stdout.split()))
        self.assertNotIn("No saved repeater", r.stdout)
        self.assertEqual(sorted(pulsefixture.marked_sox()), pids)


if __name__ == "__main__":
    unittest.main()
