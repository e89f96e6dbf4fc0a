#!/bin/bash
# Wall time of `ondix close all` with N idle SoX repeaters (default 30) against `ondix close`
# of one, on a private PulseAudio server whose null sinks carry no sound. Prints the
# medians over ROUNDS rounds (default 3) and their ratio. Not a test: it prints numbers.
# Usage: bench/close_all.sh [PATH_TO_ONDIX] (default: build-native/ondix, built if missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/benchlib.sh"
bench_program "${1:-}"
n="${N:-30}"
rounds="${ROUNDS:-3}"
for p in sox pulseaudio pactl; do
  command -v "$p" >/dev/null || { echo "bench: $p is needed" >&2; exit 2; }
done

bench_sound_server "Bench One" "Bench Two" "Bench Three"

# Launches `count` repeaters between the three null sinks, none of which carries sound.
launch() {
  local count="$1" i from to
  for ((i = 0; i < count; i++)); do
    from=$((i % 3 + 1))
    to=$(((i + 1) % 3 + 1))
    out="$("$bin" sox "ondix_test_sink_$from.monitor" "ondix_test_sink_$to" </dev/null)"
    [ -z "$out" ] || { echo "bench: launch failed: $out" >&2; exit 1; }
  done
  [ "$("$bin" ls | head -n1)" = "Loaded repeaters ($count):" ] ||
    { echo "bench: $count repeaters did not start" >&2; exit 1; }
}

# Seconds that a command takes, with three decimals.
timed() {
  local start end
  start="$(date +%s.%N)"
  "$@" >/dev/null </dev/null
  end="$(date +%s.%N)"
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

all_times=()
one_times=()
for ((r = 0; r < rounds; r++)); do
  launch "$n"
  sleep 2  # every source settled and idle
  all_times+=("$(timed "$bin" close all)")
  [ "$("$bin" ls)" = "Loaded repeaters: 0" ] || { echo "bench: close all left some" >&2; exit 1; }
  launch 1
  sleep 2
  one_times+=("$(timed "$bin" close ondix_test_sink_2)")
  [ "$("$bin" ls)" = "Loaded repeaters: 0" ] || { echo "bench: close left it" >&2; exit 1; }
done

all="$(printf '%s\n' "${all_times[@]}" | median)"
one="$(printf '%s\n' "${one_times[@]}" | median)"
echo "close all of $n idle repeaters: median ${all} s (${all_times[*]})"
echo "close of one idle repeater:     median ${one} s (${one_times[*]})"
awk -v a="$all" -v o="$one" 'BEGIN { printf "ratio: %.2f (aim: at most 3)\n", a / o }'
