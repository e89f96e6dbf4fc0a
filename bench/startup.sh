#!/bin/bash
# Start-up cost of one-command mode: median wall time and peak memory (maximum resident
# set size) of `ondix print hello`. Not a test: it prints numbers.
# Usage: bench/startup.sh [PATH_TO_ONDIX] (default: build-native/ondix, built if missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/benchlib.sh"
bench_program "${1:-}"
runs="${ONDIX_BENCH_RUNS:-50}"

bench_private_folder

out="$("$bin" print hello 2>/dev/null)"
[ "$out" = "hello" ] || { echo "bench: unexpected output: $out" >&2; exit 1; }

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 5 --runs "$runs" --export-json "$work/h.json" \
    "$bin print hello" >/dev/null 2>&1
  median_ms="$(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print("%.2f" % (r["median"] * 1000))' "$work/h.json")"
else
  median_ms="$(python3 - "$bin" "$runs" <<'PY'
import statistics, subprocess, sys, time
times = []
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    subprocess.run([sys.argv[1], "print", "hello"], stdout=subprocess.DEVNULL, check=True)
    times.append(time.perf_counter() - t)
print(f"{statistics.median(times) * 1000:.2f}")
PY
)"
fi

peaks=()
for _ in $(seq 10); do
  peaks+=("$(/usr/bin/time -f %M "$bin" print hello 2>&1 >/dev/null | tail -n1)")
done
peak_kb="$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n1)"

echo "ondix print hello: median wall time ${median_ms} ms over $runs runs; peak memory ${peak_kb} KiB ($(awk "BEGIN{printf \"%.2f\", $peak_kb/1024}") MiB)"
