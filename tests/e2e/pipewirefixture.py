"""A private PipeWire for end-to-end tests: pipewire, wireplumber and pipewire-pulse in a
temporary runtime folder, with a session bus of its own, and null sinks loaded through
its PulseAudio server. It can be killed and started again, the three together, on the
same sockets.

    class LoopsOnPipeWire(pipewirefixture.OnPipeWire, LoopCase, unittest.TestCase):
        PROGRAM = BIN                  # cls.server, cls.exe, cls.env, self.pactl(...)

    server = ondixtest.start_or_skip(pipewirefixture.PipeWireServer(["pw_one"]))
    server.env                         # the whole environment for clients of this server
"""
import os
import shutil
import subprocess
import tempfile

import ondixtest
import pulsefixture
from ondixtest import wait_until

PROGRAMS = ("pipewire", "wireplumber", "pipewire-pulse")
NEEDED = (*PROGRAMS, "dbus-daemon", "pactl")


class PipeWireServer:
    """The server with the null sinks `sinks`; `start` returns once its PulseAudio server
    answers with them, and raises when it does not."""
    name = "PipeWire"

    def __init__(self, sinks):
        self.sinks = list(sinks)
        self.procs = []
        self.bus = None
        self.root = None
        self.log = None
        self.env = {}

    @staticmethod
    def missing():
        """The programs it needs that are not installed."""
        return [p for p in NEEDED if not shutil.which(p)]

    def start(self):
        self.root = tempfile.mkdtemp(prefix="ondix-pw-")
        self.run = os.path.join(self.root, "run")
        os.makedirs(self.run, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("PULSE_", "DBUS_", "PIPEWIRE_"))}
        for var, sub in [("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_STATE_HOME", "state"), ("XDG_DATA_HOME", "data")]:
            env[var] = os.path.join(self.root, sub)
            os.makedirs(env[var])
        env["XDG_RUNTIME_DIR"] = self.run
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    env=env, stdout=subprocess.PIPE, text=True)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()
        env["PULSE_SERVER"] = "unix:" + os.path.join(self.run, "pulse", "native")
        self.log = open(os.path.join(self.root, "pipewire.log"), "w")
        self.env = env
        self._up()
        return self

    def pactl(self, *args):
        """pactl's output against this server ("" when it does not answer in 10 s)."""
        try:
            return subprocess.run(["pactl", *args], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout
        except subprocess.TimeoutExpired:
            return ""

    def load_sinks(self, sinks):
        """Loads a null sink of each name; returns once all their monitors are listed."""
        for sink in sinks:
            self.pactl("load-module", "module-null-sink", f"sink_name={sink}")
        wait_until(lambda: all(s + ".monitor" in self.pactl("list", "short", "sources")
                               for s in sinks), 15, "the null sinks appear")

    def pulse_pid(self):
        """The process id of its PulseAudio server (pipewire-pulse)."""
        (pulse,) = [p for p in self.procs if p.args == ["pipewire-pulse"]]
        return pulse.pid

    def _up(self):
        for program in PROGRAMS:
            self.procs.append(subprocess.Popen([program], env=self.env, stdout=self.log,
                                               stderr=subprocess.STDOUT))
            if program == "pipewire":
                socket = os.path.join(self.run, "pipewire-0")
                wait_until(lambda: os.path.exists(socket), 15, "PipeWire's socket appears")
        wait_until(lambda: "Server Name" in self.pactl("info"), 15,
                   "PipeWire's PulseAudio server answers")
        self.load_sinks(self.sinks)

    def kill(self):
        for p in self.procs:
            p.kill()
        for p in self.procs:
            p.wait(timeout=10)
        self.procs = []
        # Sockets of the killed server are left behind: the new one takes their place.
        for name in ("pipewire-0", "pipewire-0-manager"):
            for suffix in ("", ".lock"):
                try:
                    os.remove(os.path.join(self.run, name + suffix))
                except OSError:
                    pass

    def restart(self):
        """Starts the three again; returns once the PulseAudio server answers with the
        sinks."""
        self._up()

    def stop(self):
        if self.procs:
            self.kill()
        if self.bus:
            self.bus.kill()
            self.bus.wait()
            self.bus.stdout.close()
            self.bus = None
        if self.log:
            self.log.close()
            self.log = None
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None


class OnPipeWire:
    """Class set-up of the test classes that run the program (PROGRAM) on a private
    PipeWire with the null sinks SINKS: cls.server, a portable copy of the program cls.exe
    whose user file is cls.user_file, both in cls.root, and cls.env for running it. The
    class is skipped where PipeWire is missing or does not start."""
    PROGRAM = ""
    SINKS = ("pw_one", "pw_two")
    TEMP_PREFIX = "ondix-on-pw-"

    @classmethod
    def setUpClass(cls):
        cls.server = ondixtest.start_or_skip(PipeWireServer(cls.SINKS))
        cls.root = tempfile.mkdtemp(prefix=cls.TEMP_PREFIX)
        cls.exe = pulsefixture.portable_program(os.path.join(cls.root, "prog"), cls.PROGRAM)
        cls.user_file = os.path.join(cls.root, "prog", "ondix.ini")
        cls.env = dict(cls.server.env)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def pactl(self, *args):
        return self.server.pactl(*args)
