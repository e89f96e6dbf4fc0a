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
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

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


SOX_MARKER = b"--comment=Ondix|"
CABLES = ["Ondix Cable One", "Ondix Cable Two", "Ondix Cable Three"]


def portable_program(prog, program):
    """Copies the program and its defaults file into the new folder `prog`, beside an
    empty user file (portable use); returns the copy's path."""
    os.makedirs(prog)
    exe = os.path.join(prog, "ondix")
    shutil.copy2(program, exe)
    shutil.copy2(os.path.join(os.path.dirname(program), "ondix_defaults.ini"), prog)
    open(os.path.join(prog, "ondix.ini"), "w").close()
    return exe


def kill(pids):
    """Kills the processes `pids`; one that is gone already is passed over."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def marked_sox():
    """{pid: repeater name} of the SoX processes whose command line carries Ondix's marker
    (other programs never count)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                words = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(words[0]) != b"sox":
            continue
        for w in words:
            if w.startswith(SOX_MARKER):
                found[int(entry)] = w.split(b"|")[1].decode(errors="replace")
    return found


class SoXTestCase(unittest.TestCase):
    """Base of the test classes that run real SoX repeaters: a private server whose null
    sinks are CABLES (ondix_test_sink_1 to 3), a portable copy of the program (cls.exe in
    cls.prog; its user file cls.user_file stays in the class's own folder cls.root), and
    cls.env for running it. Each test gets a folder of its own, self.work, and is skipped
    when SoX repeaters of another Ondix run: it would list and close them. At the end only
    the repeaters that the class started are killed."""
    PROGRAM = ""        # the ondix binary under test
    TEMP_PREFIX = "ondix-sox-"

    @classmethod
    def setUpClass(cls):
        cls.foreign = set(marked_sox())
        cls.root = tempfile.mkdtemp(prefix=cls.TEMP_PREFIX)
        cls.pulse_dir = os.path.join(cls.root, "pulse")
        r = subprocess.run(["bash", SCRIPT, "start", cls.pulse_dir, *CABLES],
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise unittest.SkipTest("private PulseAudio server did not start: " + r.stderr)
        cls.env = dict(os.environ)
        for line in r.stdout.splitlines():
            name, _, value = line.partition("=")
            cls.env[name] = value
        cls.prog = os.path.join(cls.root, "prog")
        cls.exe = portable_program(cls.prog, cls.PROGRAM)
        cls.user_file = os.path.join(cls.prog, "ondix.ini")

    @classmethod
    def tearDownClass(cls):
        kill(set(marked_sox()) - cls.foreign)
        subprocess.run(["bash", SCRIPT, "stop", cls.pulse_dir], timeout=60)
        shutil.rmtree(cls.root, ignore_errors=True)

    def ondix(self, *args, input=None):
        """Runs the class's program with `args` in the test's folder; standard input is
        `input`, or none."""
        return subprocess.run([self.exe, *args], input=input, capture_output=True, text=True,
                              env=self.env, cwd=self.work, timeout=120,
                              stdin=None if input is not None else subprocess.DEVNULL)

    def close_all(self):
        """Closes the repeaters through the program, then kills any that are left."""
        if marked_sox():
            self.ondix("close", "all")
        kill(marked_sox())

    def wait_for(self, condition, timeout=15):
        """Whether `condition()` comes true within `timeout` seconds (looked at 10 times a
        second)."""
        end = time.time() + timeout
        while time.time() < end:
            if condition():
                return True
            time.sleep(0.1)
        return False

    def rms(self, source, seconds=1.0):
        """RMS amplitude of what a source delivers over `seconds`."""
        r = subprocess.run(["sox", "-q", "-t", "pulseaudio", source, "-n",
                            "trim", "0", str(seconds), "stat"],
                           capture_output=True, text=True, env=self.env, timeout=30)
        m = re.search(r"RMS\s+amplitude:\s+([0-9.]+)", r.stderr)
        self.assertIsNotNone(m, r.stderr)
        return float(m.group(1))

    def setUp(self):
        # What the test before this one killed at its end may take a moment to go.
        end = time.monotonic() + 5
        while marked_sox() and time.monotonic() < end:
            time.sleep(0.05)
        if marked_sox():
            self.skipTest("SoX repeaters of another Ondix are running")
        self.work = tempfile.mkdtemp(dir=self.root)
