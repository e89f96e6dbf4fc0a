"""`ondix watch` run in the background by the end-to-end tests, and its timed event lines;
a private PulseAudio server that can be killed and started again (PipeWire's is in
pipewirefixture), tones played into the sinks and the sound read back from the monitors."""
import os
import queue
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from ondixtest import wait_until

PULSE_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                            "pulse-test-env.sh")

# An event line: the local time, then the event.
STAMP = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$")


class Watcher:
    """`ondix watch FILE` in the background; its event lines arrive in a queue."""

    def __init__(self, exe, path, env, cwd, new_group=False):
        self.proc = subprocess.Popen([exe, "watch", path], env=env, cwd=cwd,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True,
                                     process_group=0 if new_group else None)
        self.lines = queue.Queue()
        self.seen = []
        self.raw = []  # every line as written, time included
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _next_line(self, end):
        """The next line written before the time `end`; None once it ends or time is up."""
        try:
            return self.lines.get(timeout=max(0.01, end - time.time()))
        except queue.Empty:
            return None

    def expect(self, pattern, timeout=20):
        """The event (without its time) of the next line matching `pattern`."""
        end = time.time() + timeout
        while time.time() < end:
            line = self._next_line(end)
            if line is None:
                break
            self.raw.append(line)
            m = STAMP.match(line)
            event = m.group(1) if m else line
            self.seen.append((time.time(), event))
            if re.search(pattern, event):
                return event
        raise AssertionError(f"no line matching {pattern!r}; so far:\n" +
                             "\n".join(e for _, e in self.seen))

    def drain(self, seconds):
        """The events that arrive within `seconds`."""
        got = []
        end = time.time() + seconds
        while time.time() < end:
            line = self._next_line(end)
            if line is None:
                break
            m = STAMP.match(line)
            got.append(m.group(1) if m else line)
        self.seen.extend((time.time(), e) for e in got)
        return got

    def stop(self, ending=signal.SIGKILL):
        """Ends the watcher with `ending` (killed when it has not ended 10 s later)."""
        if self.proc.poll() is None:
            self.proc.send_signal(ending)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()


def _gone(pid):
    """Whether the process has ended (a zombie counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class PulseAudioServer:
    """A private PulseAudio server (scripts/pulse-test-env.sh) with null sinks, killed and
    started again on the same socket with the same sinks, as a crashed server that its
    service manager restarts."""
    name = "PulseAudio"

    def __init__(self, sinks):
        self.sinks = list(sinks)
        self.dir = None
        self.env = {}

    @staticmethod
    def missing():
        """The programs it needs that are not installed."""
        return [p for p in ("pulseaudio", "pactl") if not shutil.which(p)]

    def start(self):
        self.dir = tempfile.mkdtemp(prefix="ondix-restart-pulse-")
        self._up()
        return self

    def _up(self):
        r = subprocess.run(["bash", PULSE_SCRIPT, "start", self.dir,
                            *[f"{s}={s}" for s in self.sinks]],
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise RuntimeError("PulseAudio did not start: " + r.stderr)
        self.env = dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)

    def kill(self):
        with open(os.path.join(self.dir, "pid")) as f:
            pid = int(f.read())
        os.kill(pid, signal.SIGKILL)
        wait_until(lambda: _gone(pid), 10, "the killed PulseAudio server ends")

    def restart(self):
        """Starts the server again; returns once it answers with its sinks."""
        self._up()

    def stop(self):
        if self.dir:
            subprocess.run(["bash", PULSE_SCRIPT, "stop", self.dir], timeout=60)
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None


def rms(source, env, seconds=0.3):
    """The RMS amplitude of what a source of the server delivers over `seconds`; None when
    it cannot be read."""
    # A short buffer: the server's default would hold the first sound back for seconds.
    r = subprocess.run(["sox", "-q", "-t", "pulseaudio", source, "-n", "trim", "0",
                        str(seconds), "stat"], capture_output=True, text=True,
                       env=dict(env, PULSE_LATENCY_MSEC="30"), timeout=30)
    m = re.search(r"RMS\s+amplitude:\s+([0-9.]+)", r.stderr)
    return float(m.group(1)) if m else None


def sound_on(sources, env, threshold=0.01):
    """Whether every source carries sound now."""
    return all((rms(s, env) or 0) > threshold for s in sources)


class Tones:
    """A sine tone played into each of some sinks by plain SoX processes (no repeaters),
    started again after a server restart."""

    def __init__(self, sinks, env):
        self.sinks, self.env, self.procs = sinks, env, []

    def start(self):
        self.stop()
        for sink in self.sinks:
            self.procs.append(subprocess.Popen(
                ["sox", "-q", "-n", "-t", "pulseaudio", sink, "synth", "3600", "sine", "440"],
                env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL))
        return self

    def stop(self):
        for p in self.procs:
            p.kill()
            p.wait()
        self.procs = []
