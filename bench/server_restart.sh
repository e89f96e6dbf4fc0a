#!/bin/bash
# How long `ondix watch` takes to bring sound back through its repeaters after the sound
# server is killed and started again: two SoX repeaters (each from a null sink's monitor
# to a sink of its own, a tone playing into the first), the server killed and started
# again N times (11 s apart), and the time from the server's return (it answers with its sinks) to the
# first sound on the monitor of every repeater's destination; each run and the median.
# On a private PulseAudio server and on a private PipeWire with its PulseAudio server (with
# its own session bus), where installed. Not a test: it prints numbers.
# Usage: bench/server_restart.sh [PATH_TO_ONDIX] (default: build-native/ondix, built if
# missing). ONDIX_BENCH_RUNS (default 5) sets the number of restarts per server. As root
# it runs in a PID namespace of its own, so that other programs' SoX repeaters stay
# unseen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "$(id -u)" = 0 ] && [ "${ONDIX_BENCH_NAMESPACE:-}" != 1 ]; then
  exec env ONDIX_BENCH_NAMESPACE=1 unshare -pf --mount-proc bash "$0" "$@"
fi
source "$root/bench/benchlib.sh"
bench_program "${1:-}"
bench_private_folder
runs="${ONDIX_BENCH_RUNS:-5}"
mkdir -p "$work/prog"
cp "$bin" "$work/prog/ondix"
cp "$(dirname "$bin")/ondix_defaults.ini" "$work/prog/"
: > "$work/prog/ondix.ini"

python3 - "$root/tests/e2e" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys, threading, time
sys.path.insert(0, sys.argv[1])
from watchfixture import PipeWireServer, PulseAudioServer, Tones, Watcher, wait_until
work, runs = sys.argv[2], int(sys.argv[3])
exe = os.path.join(work, "prog", "ondix")
SINKS = ["rs_desk_in", "rs_desk_out", "rs_hall_in", "rs_hall_out"]
LINES = ["SoX rs_desk_in.monitor rs_desk_out :desk", "SoX rs_hall_in.monitor rs_hall_out :hall"]
OUTPUTS = ["rs_desk_out.monitor", "rs_hall_out.monitor"]
BLOCK = 400  # samples of 8 kHz mono: 50 ms


class FirstSound:
    """Records a source with a short buffer from now on; `at` becomes the time at which
    the first 50 ms block louder than silence arrived."""

    def __init__(self, source, env):
        self.at = None
        self.proc = subprocess.Popen(
            ["sox", "-q", "-t", "pulseaudio", source, "-t", "raw", "-r", "8000", "-c", "1",
             "-e", "signed", "-b", "16", "-"],
            env=dict(env, PULSE_LATENCY_MSEC="20"), stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while self.at is None:
            block = self.proc.stdout.read(BLOCK * 2)
            if not block:
                return
            samples = memoryview(block).cast("h")
            if max(abs(s) for s in samples) > 330:  # about -40 dBFS
                self.at = time.monotonic()

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def bench(server_class):
    server = server_class(SINKS)
    if not server.available():
        print(f"{server.name}: not installed, left out")
        return
    server.start()
    env = dict(os.environ, **server.env)
    tones = Tones(["rs_desk_in", "rs_hall_in"], env)
    path = os.path.join(work, "rooms.txt")
    with open(path, "w") as f:
        f.write("".join(l + "\n" for l in LINES))
    watch = Watcher(exe, path, env, work)
    times = []
    try:
        watch.expect(r"^launched (desk|hall)$", 60)
        watch.expect(r"^launched (desk|hall)$", 60)
        tones.start()
        for run in range(runs):
            # Each restart comes once the repeaters have run past watch's short-life rule
            # (one that ends sooner counts as a failed launch and waits a second more).
            time.sleep(11)
            tones.stop()
            server.kill()
            server.restart()
            back = time.monotonic()
            tones.start()
            ears = [FirstSound(o, env) for o in OUTPUTS]
            try:
                wait_until(lambda: all(e.at for e in ears), 60, "sound through every repeater")
            finally:
                for e in ears:
                    e.stop()
            times.append(max(e.at for e in ears) - back)
            print(f"{server.name} restart {run + 1}: sound through every repeater "
                  f"{times[-1]:.2f} s after the server's return", flush=True)
        print(f"{server.name}: median {statistics.median(times):.2f} s over {runs} restarts "
              f"(min {min(times):.2f}, max {max(times):.2f})", flush=True)
    finally:
        watch.stop()
        tones.stop()
        subprocess.run([exe, "close", "all"], env=env, cwd=work, capture_output=True,
                       stdin=subprocess.DEVNULL, timeout=60)
        server.stop()


for server_class in (PulseAudioServer, PipeWireServer):
    bench(server_class)
PY
