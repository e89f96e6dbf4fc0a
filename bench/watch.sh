#!/bin/bash
# What `ondix watch` costs and how fast it is: the CPU time it uses per minute while ten
# SoX repeaters run and nothing changes, and the delay from a device's return (a null
# sink loaded again) to the "relaunched" line of its repeater, median of several tries.
# Not a test: it prints numbers. Runs on a private PulseAudio server with real SoX.
# Usage: bench/watch.sh [PATH_TO_ONDIX] (default: build-native/ondix, built if missing).
# ONDIX_BENCH_SECONDS (default 60) sets the idle measurement, ONDIX_BENCH_RUNS (default 7)
# the number of device returns.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/benchlib.sh"
bench_program "${1:-}"
seconds="${ONDIX_BENCH_SECONDS:-60}"
runs="${ONDIX_BENCH_RUNS:-7}"

work="$(mktemp -d /tmp/ondix-bench-watch.XXXXXX)"
sinks=()
for i in $(seq 11); do sinks+=("Bench Sink $i"); done
env_lines="$(bash "$root/scripts/pulse-test-env.sh" start "$work/pulse" "${sinks[@]}")"
cleanup() {
  for p in $(pgrep -f -- '--comment=Ondix|' || true); do
    if { tr '\0' ' ' < "/proc/$p/environ"; } 2>/dev/null | grep -q "$work"; then kill -9 "$p" || true; fi
  done
  bash "$root/scripts/pulse-test-env.sh" stop "$work/pulse" || true
  rm -rf "$work"
}
trap cleanup EXIT
while IFS='=' read -r k v; do export "$k=$v"; done <<< "$env_lines"
mkdir -p "$work/prog"
cp "$bin" "$work/prog/ondix"
cp "$(dirname "$bin")/ondix_defaults.ini" "$work/prog/"
: > "$work/prog/ondix.ini"

python3 - "$work" "$seconds" "$runs" <<'PY'
import os, queue, re, signal, statistics, subprocess, sys, threading, time
work, seconds, runs = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
exe = os.path.join(work, "prog", "ondix")
path = os.path.join(work, "rooms.txt")
tick = os.sysconf("SC_CLK_TCK")
with open(path, "w") as f:
    for i in range(1, 11):
        f.write(f"SoX ondix_test_sink_{i}.monitor ondix_test_sink_{i + 1} :bench{i}\n")

watch = subprocess.Popen([exe, "watch", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL, text=True, cwd=work)
lines = queue.Queue()
threading.Thread(target=lambda: [lines.put(l.rstrip("\n")) for l in watch.stdout],
                 daemon=True).start()

seen = []
def expect(pattern, timeout=120):
    end = time.time() + timeout
    while time.time() < end:
        try:
            line = lines.get(timeout=end - time.time())
        except queue.Empty:
            break
        seen.append(line)
        if re.search(pattern, line):
            return time.time()
    raise SystemExit(f"no line matching {pattern}; so far:\n" + "\n".join(seen[-20:]))

def cpu(pid=None):
    with open(f"/proc/{pid or watch.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

# The sound server's process: its command line names this run's folder.
server = int(subprocess.run(["pgrep", "-f", "-n", f"^pulseaudio .*{work}/pulse"],
                            capture_output=True, text=True).stdout.split()[0])

def pactl(*args):
    return subprocess.run(["pactl", *args], capture_output=True, text=True, check=True).stdout

try:
    for i in range(10):
        expect(r"launched bench\d+$")
    time.sleep(2)
    before, served, start = cpu(), cpu(server), time.time()
    time.sleep(seconds)
    used, spent = cpu() - before, time.time() - start
    served = cpu(server) - served
    print(f"watch with 10 repeaters, nothing changing: {used:.2f} s CPU in {spent:.0f} s "
          f"= {used * 60 / spent:.3f} s CPU per minute; the sound server meanwhile "
          f"{served * 60 / spent:.2f} s CPU per minute (its repeaters' streams included)")

    delays = []
    for _ in range(runs):
        module = next(l.split()[0] for l in pactl("list", "short", "modules").splitlines()
                      if "sink_name=ondix_test_sink_11 " in l + " ")
        pactl("unload-module", module)
        expect(r"waiting for device ondix_test_sink_11 \(bench10\)$")
        time.sleep(0.5)
        pactl("load-module", "module-null-sink", "sink_name=ondix_test_sink_11", "rate=48000")
        back = time.time()
        delays.append(expect(r"relaunched bench10 \(device back") - back)
        time.sleep(1)
    print(f"device return to relaunched line: median {statistics.median(delays):.3f} s "
          f"(min {min(delays):.3f}, max {max(delays):.3f}, {runs} tries)")
finally:
    watch.send_signal(signal.SIGTERM)
    watch.wait(timeout=10)
PY
