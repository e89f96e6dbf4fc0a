#!/usr/bin/env bash
# Times `ondix ls` against `pgrep -f -- '--comment=Ondix|'` on the same process table:
# N marked SoX processes among M other processes. Prints both medians, their ratio and
# the peak memory of each, then ends every process it started.
#
# Usage: bench/ls_vs_pgrep.sh [path/to/ondix]   (N, M, RUNS from the environment)
set -euo pipefail

ONDIX=${1:-${ONDIX_BIN:-$(dirname "$0")/../build/ondix}}
N=${N:-50}
M=${M:-1000}
RUNS=${RUNS:-21}

[ -x "$ONDIX" ] || { echo "ondix binary not found: $ONDIX" >&2; exit 2; }
command -v sox >/dev/null || { echo "sox is needed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  # Only the processes this script started, by their ids.
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A FIFO nobody writes to: each SoX blocks opening it and so waits without using the CPU.
mkfifo "$work/silence"
for ((i = 0; i < M; i++)); do
  sleep 3600 &
  pids+=($!)
done
for ((i = 0; i < N; i++)); do
  sox -q -t raw -r 8000 -e signed -b 16 -c 1 "$work/silence" "--comment=Ondix|bench$i|11|13|" -n &
  pids+=($!)
done

# Ondix reads its settings from a private folder, never the user's.
mkdir -p "$work/appdata"
export APPDATA="$work/appdata"

# Wait until every marked process is in the table.
for _ in $(seq 100); do
  [ "$(pgrep -c -f -- '--comment=Ondix|' || true)" -ge "$N" ] && break
  sleep 0.1
done

python3 - "$RUNS" "$N" "$ONDIX" <<'PY'
import os, statistics, subprocess, sys, time

runs, n, ondix = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]

def peak_kib(cmd):
    """Peak resident memory of the program itself: /usr/bin/time starts it from a small
    process, so the memory of this Python process does not count."""
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, capture_output=True, text=True)
    return int(r.stderr.strip().splitlines()[-1])

def measure(cmd):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        times.append(time.perf_counter() - start)
    peak = max(peak_kib(cmd) for _ in range(3))
    return statistics.median(times), peak, p.stdout.decode(errors="replace"), p.returncode

ls_t, ls_mem, ls_out, ls_rc = measure([ondix, "ls"])
pg_t, pg_mem, pg_out, _ = measure(["pgrep", "-f", "--", "--comment=Ondix|"])
listed = sum(1 for line in ls_out.splitlines() if "bench" in line)
print(f"processes:        {n} marked SoX among others (ondix ls listed {listed}, exit {ls_rc})")
print(f"ondix ls:         median {ls_t * 1000:.2f} ms, peak memory {ls_mem / 1024:.2f} MiB")
print(f"pgrep -f:         median {pg_t * 1000:.2f} ms, peak memory {pg_mem / 1024:.2f} MiB")
print(f"ratio ls/pgrep:   {ls_t / pg_t:.2f}")
PY
