#!/bin/bash
# Wall time of `ondix apply` bringing up 1, 30 and 300 SoX repeaters from an empty state
# (every line launched) and of applying an empty file over them (every one closed), on a
# private PulseAudio server and per-user folder. Each repeater is real SoX reading from a
# `sleep` behind a pipe into the null output `-n`: it waits for its input's header and
# uses no CPU, so that 300 of them fit on a small machine (a sound server takes fewer
# clients). Prints the medians over ROUNDS rounds (default 3) and the ratios to one line.
# Not a test: it prints numbers.
# Usage: bench/apply.sh [PATH_TO_ONDIX] (default: build-native/ondix, built if missing).
# SIZES (default "1 30 300") sets the line counts. ENDPOINTS=devices makes each line a
# repeater between the server's devices (the first sink's monitor to the second sink),
# whose launch waits for its streams; a server takes 64 clients, two a line, so SIZES
# then defaults to "1 10 25".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/benchlib.sh"
bench_program "${1:-}"
rounds="${ROUNDS:-3}"
endpoints="${ENDPOINTS:-pipes}"
case "$endpoints" in
  pipes) read -r -a sizes <<< "${SIZES:-1 30 300}" ;;
  devices) read -r -a sizes <<< "${SIZES:-1 10 25}" ;;
  *) echo "bench: ENDPOINTS is pipes or devices" >&2; exit 2 ;;
esac
for p in sox pulseaudio pactl; do
  command -v "$p" >/dev/null || { echo "bench: $p is needed" >&2; exit 2; }
done

bench_sound_server "Bench One" "Bench Two"

# A file of `count` repeater lines, each a different volume so that no two are alike.
lines_file() {
  local count="$1" i file="$work/lines-$1.txt"
  : > "$file"
  for ((i = 1; i <= count; i++)); do
    if [ "$endpoints" = devices ]; then
      printf 'SoX ondix_test_sink_1.monitor ondix_test_sink_2 vol 0.%04d\n' "$i" >> "$file"
    else
      printf 'SoX "|exec sleep 900" -n vol 0.%04d\n' "$i" >> "$file"
    fi
  done
  echo "$file"
}
: > "$work/empty.txt"

# Seconds that `ondix apply FILE` takes, with three decimals; it must succeed.
timed_apply() {
  local start end
  start="$(date +%s.%N)"
  "$bin" apply "$1" >"$work/out.txt" 2>&1 </dev/null ||
    { echo "bench: apply $1 failed:" >&2; cat "$work/out.txt" >&2; exit 1; }
  end="$(date +%s.%N)"
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

loaded() { "$bin" ls </dev/null | head -n1; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A up down
for n in "${sizes[@]}"; do
  file="$(lines_file "$n")"
  ups=()
  downs=()
  for ((r = 0; r < rounds; r++)); do
    ups+=("$(timed_apply "$file")")
    want="Loaded repeaters ($n):"
    [ "$n" = 1 ] && want="Loaded repeaters (1):"
    [ "$(loaded)" = "$want" ] || { echo "bench: $n lines did not all start: $(loaded)" >&2; exit 1; }
    downs+=("$(timed_apply "$work/empty.txt")")
    [ "$(loaded)" = "Loaded repeaters: 0" ] || { echo "bench: the empty file left some" >&2; exit 1; }
  done
  up[$n]="$(printf '%s\n' "${ups[@]}" | median)"
  down[$n]="$(printf '%s\n' "${downs[@]}" | median)"
  printf 'apply of %3d lines: launch median %s s (%s), close median %s s (%s)\n' \
    "$n" "${up[$n]}" "${ups[*]}" "${down[$n]}" "${downs[*]}"
done
first="${sizes[0]}"
for n in "${sizes[@]:1}"; do
  awk -v n="$n" -v f="$first" -v u="${up[$n]}" -v u1="${up[$first]}" -v d="${down[$n]}" \
    -v d1="${down[$first]}" \
    'BEGIN { printf "%d lines / %d: launch %.2f, close %.2f\n", n, f, u / u1, d / d1 }'
done
