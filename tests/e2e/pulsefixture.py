"""A private PulseAudio server for end-to-end tests, started and stopped through
scripts/pulse-test-env.sh (own runtime folder, null sinks, no system service).

    with pulsefixture.PulseServer() as pulse:          # or PulseServer(["My Sink"])
        env = pulse.env                                # PULSE_SERVER=... for clients
        pulse.sinks                                    # [("ondix_test_sink_1", "Line 1 ..."), ...]

Each null sink is an output device; its monitor ("Monitor of <description>",
<sink name>.monitor) is an input device. Under Wine, winmm lists them by description
(cut to 31 characters) after a first device named "PulseAudio".
"""
import os
import shutil
import subprocess
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "pulse-test-env.sh")
DEFAULT_SINKS = ["Line 1 (Virtual Audio Cable)", "Ondix Test Speakers"]


def available():
    """True when the programs the server needs are installed."""
    return all(shutil.which(p) for p in ("pulseaudio", "pactl"))


class PulseServer:
    def __init__(self, sinks=None):
        self.descriptions = list(sinks or DEFAULT_SINKS)
        self.sinks = [(f"ondix_test_sink_{i + 1}", d) for i, d in enumerate(self.descriptions)]
        self.dir = None
        self.env = {}

    def start(self):
        self.dir = tempfile.mkdtemp(prefix="ondix-pulse-")
        proc = subprocess.run(["bash", SCRIPT, "start", self.dir, *self.descriptions],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=60)
        if proc.returncode != 0:
            raise RuntimeError("private PulseAudio server did not start: " + proc.stderr)
        self.env = dict(line.split("=", 1) for line in proc.stdout.splitlines() if "=" in line)
        return self

    def stop(self):
        if self.dir:
            subprocess.run(["bash", SCRIPT, "stop", self.dir], timeout=60)
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def pactl(self, *args):
        env = dict(os.environ, **self.env)
        return subprocess.run(["pactl", *args], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=30).stdout

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
