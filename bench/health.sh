#!/bin/bash
# How long `ls --health` takes beside plain `ls`: hyperfine over `ondix ls`, `ls --json`,
# `ls --health` and `ls --json --health` with N SoX repeaters (default 20) carrying a
# tone on a private PulseAudio server. Not a test: it prints numbers. The health reading
# listens about half a second for the level, once for all repeaters together (longer
# while a meter waits for its first sample, up to 3 s more).
# Usage: bench/health.sh [PATH_TO_ONDIX] (default: build-native/ondix, built if missing);
# N and ONDIX_BENCH_RUNS (default 10) from the environment. Other SoX repeaters on the
# machine must not run (run it in a PID namespace of its own where they do:
# `unshare -pf --mount-proc bench/health.sh`).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/benchlib.sh"
bench_program "${1:-}"
n="${N:-20}"
runs="${ONDIX_BENCH_RUNS:-10}"
command -v hyperfine >/dev/null || { echo "bench: hyperfine is needed" >&2; exit 2; }

bench_sound_server "Bench Source" "Bench Destination"
bench_toned_repeaters "$n"
sleep 3  # the streams fill their buffers and play
echo "repeaters: $n; ls --health reads: $("$bin" ls --health | awk 'NR > 1 {print $NF}' | sort | uniq -c | xargs)"

hyperfine --runs "$runs" --warmup 1 -N \
  "$bin ls" "$bin ls --json" "$bin ls --health" "$bin ls --json --health"
