"""The delay `ls --health` reads against the real delay of sound through a repeater.

    python3 bench/healthdelay.py [PATH_TO_ONDIX] [--servers "pulseaudio pipewire"]
                                 [--kinds "loop sox"] [--runs N]

For each server and kind a repeater is launched from cable1.monitor to spk, two stereo
sinks that are the front and the rear channels of one four-channel null sink, bus; the
test signal of latencylib.py (a 1 kHz burst every 2 s) is played into cable1 while one
recorder takes bus.monitor, so that what reached cable1 and what the repeater delivered
to spk are recorded sample for sample side by side (as bench/latency.sh does), and
`ls --json --health` is read over and over meanwhile. Prints a table: the median of the
real delay over the bursts, the median of the health delays (or "-" when none was
shown) and the health's note on its delay; with --runs N (default 1) each repeater is
launched and measured N times, a row each. PipeWire is a private pipewire, wireplumber
and pipewire-pulse on a private session bus. Run it in a PID namespace of its own, where
other SoX repeaters run: `unshare -pf --mount-proc python3 bench/healthdelay.py`.

The end-to-end test of health (tests/e2e/test_health_linux.py) measures with the same
functions.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import latencylib  # noqa: E402

BUS_CHANNELS = "front-left,front-right,rear-left,rear-right"
TONE_S = 0.5


def make_bus(pactl):
    """Adds the four-channel null sink bus and its halves cable1 (front) and spk (rear)."""
    pactl("load-module", "module-null-sink", "sink_name=bus", "rate=48000", "channels=4",
          "channel_map=" + BUS_CHANNELS)
    for name, channels in (("cable1", "front-left,front-right"), ("spk", "rear-left,rear-right")):
        pactl("load-module", "module-remap-sink", f"sink_name={name}", "master=bus",
              "channels=2", f"master_channel_map={channels}",
              "channel_map=front-left,front-right", "remix=no")


def _wait(condition, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return False


def measure(env, work, read_health):
    """Plays the signal into cable1 while recording bus.monitor and calling read_health()
    (which returns the health object of the repeater) as often as it can; returns
    (real delays in ms, one per burst, [health objects read])."""
    signal = os.path.join(work, "signal.wav")
    if not os.path.exists(signal):
        latencylib.write_signal(signal, TONE_S)
    raw = os.path.join(work, "rec.raw")
    with open(raw, "wb") as out:
        rec = subprocess.Popen(["parec", "-d", "bus.monitor", "--raw", "--format=s16le",
                                "--rate=48000", "--channels=4", "--channel-map=" + BUS_CHANNELS,
                                "--client-name=ondix-bench-recorder"],
                               stdout=out, env=dict(env, PULSE_LATENCY_MSEC="20"))
    try:
        def recording():
            r = subprocess.run(["pactl", "list", "source-outputs"], env=env,
                               capture_output=True, text=True, timeout=30)
            return "ondix-bench-recorder" in r.stdout and os.path.getsize(raw) > 0
        if not _wait(recording, 15):
            raise RuntimeError("the recorder on bus.monitor did not start")
        play = subprocess.Popen(["paplay", "-d", "cable1", signal], env=env)
        healths = []
        while play.poll() is None:
            healths.append(read_health())
        # The last burst reaches spk one delay after it left: wait until it is recorded.
        def all_bursts():
            ref, outp = latencylib.read_recording(raw)
            return len(latencylib.delays_ms(ref, outp)) == latencylib.BURSTS
        _wait(all_bursts, 10)
    finally:
        rec.terminate()
        rec.wait()
    reference, output = latencylib.read_recording(raw)
    return latencylib.delays_ms(reference, output), healths


def summary(delays, healths):
    """(real median ms or None, health median ms or None, the notes seen)."""
    shown = [h["delay_ms"] for h in healths if h.get("delay_ms") is not None]
    notes = sorted({h.get("delay_note") or "" for h in healths} - {""})
    return (statistics.median(delays) if delays else None,
            statistics.median(shown) if shown else None, notes)


class PulseAudio:
    """A private PulseAudio server (scripts/pulse-test-env.sh)."""

    name = "PulseAudio"

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="ondix-hd-pa-")
        r = subprocess.run(["bash", os.path.join(ROOT, "scripts", "pulse-test-env.sh"), "start",
                            self.dir, "unused=Unused"], capture_output=True, text=True,
                           timeout=60, check=True)
        self.env = dict(os.environ)
        self.env.update(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                              timeout=30).stdout

    def stop(self):
        subprocess.run(["bash", os.path.join(ROOT, "scripts", "pulse-test-env.sh"), "stop",
                        self.dir], timeout=60)
        shutil.rmtree(self.dir, ignore_errors=True)


def pipewire():
    """A private PipeWire with its PulseAudio server (the loop tests' fixture)."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
    import test_loop_linux  # noqa: E402
    server = test_loop_linux.PipeWireServer([]).start()
    server.name = "PipeWire"
    return server


def run(program, server, kinds, runs):
    """Rows (server, kind, real median, health median, notes) for each kind on a server."""
    rows = []
    work = tempfile.mkdtemp(prefix="ondix-hd-")
    env = dict(server.env, APPDATA=os.path.join(work, "appdata"))
    os.makedirs(env["APPDATA"])
    try:
        make_bus(server.pactl)
        if not _wait(lambda: "spk" in server.pactl("list", "short", "sinks"), 10):
            raise RuntimeError("the sinks cable1 and spk did not appear")

        def ondix(*args):
            return subprocess.run([program, *args], env=env, capture_output=True, text=True,
                                  timeout=60)

        def read_health():
            return json.loads(ondix("ls", "--json", "--health").stdout)[0]["health"]

        for kind in [k for k in kinds for _ in range(runs)]:
            r = ondix(kind, "cable1.monitor", "spk")
            if r.returncode != 0:
                raise RuntimeError(f"{kind} did not launch: {r.stderr}")
            _wait(lambda: read_health()["flowing"]["value"] == "yes", 10)
            delays, healths = measure(env, work, read_health)
            rows.append((server.name, kind) + summary(delays, healths))
            ondix("close", "all")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return rows


def main(argv):
    program = os.path.join(ROOT, "build-native", "ondix")
    servers, kinds, runs = ["pulseaudio", "pipewire"], ["loop", "sox"], 1
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--servers":
            servers = args.pop(0).split()
        elif a == "--kinds":
            kinds = args.pop(0).split()
        elif a == "--runs":
            runs = int(args.pop(0))
        elif a.startswith("-"):
            sys.stderr.write(__doc__)
            return 2
        else:
            program = a
    rows = []
    for which in servers:
        server = PulseAudio() if which == "pulseaudio" else pipewire()
        try:
            rows += run(program, server, kinds, runs)
        finally:
            server.stop()
    print("| server | repeater | real delay ms | health delay ms | health's note on its delay |")
    print("|---|---|---|---|---|")
    for name, kind, real, health, notes in rows:
        fmt = lambda v: "-" if v is None else "%.0f" % v  # noqa: E731
        print(f"| {name} | {kind} | {fmt(real)} | {fmt(health)} | {'; '.join(notes) or '-'} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
