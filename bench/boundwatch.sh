#!/bin/bash
# How `ondix watch` holds one SoX repeater within its delay bound between two devices
# whose clocks differ: mic, a module-pipe-source fed by bench/pacer.py at 48000 x (1 + E)
# frames a second, and spk, a module-pipe-sink drained at 48000 (see bench/drift.sh).
# watch keeps "SoX mic spk :drifty" (the bound: DelayBoundMs, default 500 ms, or --bound)
# for S seconds while the pacer plays its drift signal through it.
#
#   bench/boundwatch.sh [--program PATH] [--seconds S] [--ppm E] [--bound MS]
#
# Prints: the real delay (from the pacer's recording: every tone onset, one each 4 s) at
# the start, its largest value, the longest time it stayed over the bound (from the first
# onset over it to the first one within it again), the relaunches and back-offs watch
# wrote, and the delay the sound server showed (ls --json --health every 10 s: its
# largest and its last). Defaults: S 600, E +1000. Runs as root in a private PID namespace.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

source "$root/bench/benchlib.sh"
bench_private_namespace "$0" "$@"

program="" seconds=600 ppm="+1000" bound=""
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --ppm) ppm="$2"; shift 2 ;;
    --bound) bound="$2"; shift 2 ;;
    *) bench_usage "$0" ;;
  esac
done

bench_program "$program"
bench_sound_server "clock=Machine_Clock"
pactl load-module module-pipe-source source_name=mic file="$work/mic.fifo" format=s16le \
  rate=48000 channels=2 >/dev/null
pactl load-module module-pipe-sink sink_name=spk file="$work/spk.fifo" format=s16le \
  rate=48000 channels=2 >/dev/null
mkdir -p "$APPDATA/ondix"
[ -z "$bound" ] || printf '[Global]\nDelayBoundMs = %s\n' "$bound" > "$APPDATA/ondix/ondix.ini"
echo "SoX mic spk :drifty" > "$work/watched.txt"

mkdir -p "$work/run"
(trap - EXIT INT TERM; exec python3 "$root/bench/pacer.py" run --source "$work/mic.fifo" \
  --sink "$work/spk.fifo" --seconds "$seconds" --source-ppm "$ppm" --out "$work/run") &
pacer=$!
(trap - EXIT INT TERM; exec "$bin" watch "$work/watched.txt" > "$work/watch.log" 2>&1) &
watcher=$!
echo "boundwatch.sh: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $seconds s at $ppm ppm" >&2
: > "$work/health.log"
while kill -0 "$pacer" 2>/dev/null; do
  "$bin" ls --json --health 2>/dev/null | python3 -c '
import json, sys
for o in json.load(sys.stdin):
    print(o["health"]["delay_ms"], o["health"]["delay_bound_ms"])' >> "$work/health.log" || true
  sleep 10  # the sampling period of the server's reading
done
wait "$pacer" || true
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
"$bin" close all >/dev/null 2>&1 || true

python3 "$root/bench/pacer.py" analyse "$work/run" > "$work/analysis.txt"
echo "watch wrote:"; sed "s/^/  /" "$work/watch.log"
python3 - "$work" "$seconds" "$ppm" <<'PY'
import re, sys
work, seconds, ppm = sys.argv[1], sys.argv[2], sys.argv[3]
health = [l.split() for l in open(f"{work}/health.log") if l.strip()]
bound = next((int(b) for d, b in health if b != "None"), 500)
marks = [(float(t), float(d)) for t, d in re.findall(r"marker ([\d.]+) s delay ([\d.-]+) ms",
                                                       open(f"{work}/analysis.txt").read())]
longest, since = 0.0, None
for t, d in marks:
    if d > bound and since is None:
        since = t
    elif d <= bound and since is not None:
        longest, since = max(longest, t - since), None
if since is not None and marks:
    longest = max(longest, marks[-1][0] - since)
log = open(f"{work}/watch.log").read()
relaunches = len(re.findall(r"relaunched drifty \(delay", log))
backoffs = len(re.findall(r"backing off drifty", log))
served = [float(d) for d, _ in health if d != "None"]
every = [f"{t:.0f}s:{d:.0f}" for k, (t, d) in enumerate(marks) if k % 5 == 0]
print("real delay (ms) at every fifth tone onset: " + " ".join(every))
print(f"{ppm} ppm, {seconds} s, bound {bound} ms: real delay start {marks[0][1]:.0f} ms, "
      f"largest {max(d for _, d in marks):.0f} ms, last {marks[-1][1]:.0f} ms; longest over the "
      f"bound {longest:.0f} s; watch relaunches {relaunches}, back-offs {backoffs}; server's "
      f"delay largest {max(served):.0f} ms, last {served[-1]:.0f} ms" if marks and served else
      "no markers or no health readings:\n" + log)
PY
