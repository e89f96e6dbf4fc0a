"""watch through a sound-server restart, with real parts: the ondix binary watching a file of
SoX repeaters on a private PulseAudio server, and on a private PipeWire with its PulseAudio
server, each killed and started again twice while tones play through the repeaters. Every
repeater carries sound again once the server is back, whether its SoX ended with the server
or runs on without its streams, and no repeater of the file is left twice."""
import os
import shutil
import signal
import tempfile
import time
import unittest

import ondixtest
import pulsefixture
from ondixtest import wait_until
from pipewirefixture import PipeWireServer
from watchfixture import PulseAudioServer, Tones, Watcher, sound_on

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
AVAILABLE = TARGET == "posix" and bool(BIN) and bool(shutil.which("sox"))
# Sound must come through again within this time of the server's return (a guard only).
RECOVERY_LIMIT = 30

# Two repeaters, each from a sink's monitor to a sink of its own; a tone plays into the
# first sink of each, and the second sink's monitor tells whether the repeater carries it.
SINKS = ["rs_desk_in", "rs_desk_out", "rs_hall_in", "rs_hall_out"]
LINES = ["SoX rs_desk_in.monitor rs_desk_out :desk", "hall: SoX rs_hall_in.monitor rs_hall_out"]
TONE_SINKS = ["rs_desk_in", "rs_hall_in"]
OUTPUTS = ["rs_desk_out.monitor", "rs_hall_out.monitor"]


class ServerRestart:
    """The case for one kind of server (SERVER: a restartable server class of the
    fixtures)."""
    SERVER = None

    @classmethod
    def setUpClass(cls):
        cls.server = ondixtest.start_or_skip(cls.SERVER(SINKS))
        cls.foreign = set(pulsefixture.marked_sox())
        cls.root = tempfile.mkdtemp(prefix="ondix-restart-")
        cls.exe = pulsefixture.portable_program(os.path.join(cls.root, "prog"), BIN)

    @classmethod
    def tearDownClass(cls):
        cls.kill_ours()
        cls.server.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    @classmethod
    def kill_ours(cls):
        pulsefixture.kill(set(pulsefixture.marked_sox()) - cls.foreign)

    def setUp(self):
        if self.foreign:
            self.skipTest("SoX repeaters of another Ondix are running")
        self.env = dict(os.environ, **self.server.env)
        self.tones = Tones(TONE_SINKS, self.env)
        self.addCleanup(self.tones.stop)
        self.addCleanup(self.kill_ours)

    def ours(self):
        """The names of the marked SoX processes, one entry each, sorted."""
        return sorted(n for p, n in pulsefixture.marked_sox().items() if p not in self.foreign)

    def test_every_repeater_carries_sound_again_after_each_restart(self):
        path = os.path.join(self.root, "rooms.txt")
        with open(path, "w") as f:
            f.write("".join(line + "\n" for line in LINES))
        w = Watcher(self.exe, path, self.env, self.root)
        self.addCleanup(w.stop)
        w.expect(r"^launched (desk|hall)$")
        w.expect(r"^launched (desk|hall)$")
        self.tones.start()
        wait_until(lambda: sound_on(OUTPUTS, self.env), RECOVERY_LIMIT,
                   "sound through both repeaters at the start")

        for restart in (1, 2):
            with self.subTest(restart=restart):
                before = dict((n, p) for p, n in pulsefixture.marked_sox().items())
                self.tones.stop()
                self.server.kill()
                self.server.restart()
                self.tones.start()
                back = time.monotonic()
                wait_until(lambda: sound_on(OUTPUTS, self.env), RECOVERY_LIMIT,
                           f"sound through both repeaters after restart {restart}; watch said "
                           + repr([e for _, e in w.seen]) + "; running: " + repr(self.ours()))
                print(f"\n  {self.server.name} restart {restart}: sound through every repeater "
                      f"{time.monotonic() - back:.2f} s after the server's return", flush=True)
                # Each repeater once, in a new process: none of the old ones runs on.
                self.assertEqual(self.ours(), ["desk", "hall"])
                now = dict((n, p) for p, n in pulsefixture.marked_sox().items())
                self.assertFalse({n for n in now if now[n] == before.get(n)}, (before, now))

        w.proc.send_signal(signal.SIGTERM)
        self.assertEqual(w.proc.wait(timeout=20), 0)


@unittest.skipUnless(AVAILABLE, "needs the posix build and SoX")
class WatchThroughPulseAudioRestart(ServerRestart, unittest.TestCase):
    SERVER = PulseAudioServer


@unittest.skipUnless(AVAILABLE, "needs the posix build and SoX")
class WatchThroughPipeWireRestart(ServerRestart, unittest.TestCase):
    SERVER = PipeWireServer


if __name__ == "__main__":
    unittest.main()
