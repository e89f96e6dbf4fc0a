#!/bin/bash
# How repeaters hold their delay between two devices whose clocks differ, on one machine:
# mic, a module-pipe-source fed by bench/pacer.py at 48000 x (1 + E) frames per second of
# the monotonic clock, and spk, a module-pipe-sink drained by the same pacer at exactly
# 48000 (the machine's clock, as a null sink's). The pacer times both ends on one clock,
# so a tone onset's delay is read straight from the frame counts (pacer.py tells how).
#
#   bench/drift.sh [--program PATH] [--seconds S] [--ppm "E..."] [--rows "loop sox bare"]
#                  [--every S]
#
# First the rig's own check: for each E, mic and a null sink's monitor are recorded side by
# side for S seconds; mic must gain E x S microseconds on the other. Then for each E and
# row (`ondix loop` and `ondix sox` at their defaults, bare sox) a repeater from mic to spk
# carries S seconds of the drift signal (3.5 s of 1 kHz tone, 0.5 s of silence, again).
# Columns: the delay at the start and every --every seconds (30), its slope in ms a minute
# (least squares over every tone onset), dropouts (silences of 2 ms or more inside a tone),
# and rig: frames the pacer could not take from spk in time (the rig's own hiccups under
# load, not the repeater's; written as silence). Defaults: S 600, E "+1000 -1000".
# Runs as root in a private PID namespace (as bench/latency.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

program="" seconds=600 ppms="+1000 -1000" groups="loop sox bare" every=30
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --ppm) ppms="$2"; shift 2 ;;
    --rows) groups="$2"; shift 2 ;;
    --every) every="$2"; shift 2 ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done

if [ "${ONDIX_DRIFT_BENCH_INSIDE:-}" != yes ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "drift.sh: run it as root (it needs a private PID namespace)" >&2
    exit 1
  fi
  args=(--seconds "$seconds" --ppm "$ppms" --rows "$groups" --every "$every")
  [ -z "$program" ] || args+=(--program "$program")
  exec env ONDIX_DRIFT_BENCH_INSIDE=yes unshare -pf --mount-proc bash "$0" "${args[@]}"
fi

for tool in sox parec pactl python3; do
  command -v "$tool" >/dev/null || { echo "drift.sh: $tool is missing" >&2; exit 1; }
done

source "$root/bench/benchlib.sh"
bench_program "$program"
bench_sound_server "clock=Machine_Clock"
pacer="$root/bench/pacer.py"
pactl load-module module-pipe-source source_name=mic file="$work/mic.fifo" format=s16le \
  rate=48000 channels=2 source_properties=device.description=Mic >/dev/null
pactl load-module module-pipe-sink sink_name=spk file="$work/spk.fifo" format=s16le \
  rate=48000 channels=2 sink_properties=device.description=Spk >/dev/null

# Runs the pacer for SECONDS at PPM into $work/run; waits for it.
pace() {
  rm -rf "$work/run"
  mkdir -p "$work/run"
  python3 "$pacer" run --source "$work/mic.fifo" --sink "$work/spk.fifo" --seconds "$1" \
    --source-ppm "$2" --out "$work/run"
}

# Runs a command in the background without the exit trap (a killed subshell would run it).
background() { (trap - EXIT INT TERM; exec "$@") & }

# The rig's check: mic and clock.monitor recorded side by side while the pacer runs at E;
# prints the ms mic gained over the other.
rig_check() {
  local e="$1" p expected
  rm -rf "$work/run"
  mkdir -p "$work/run"
  background python3 "$pacer" run --source "$work/mic.fifo" --sink "$work/spk.fifo" \
    --seconds "$((seconds + 5))" --source-ppm "$e" --out "$work/run"
  p=$!
  python3 "$pacer" count "$seconds" mic clock.monitor
  wait "$p"
}

start_row() {  # row kind; sets pid (bare sox) or nothing
  case "$1" in
    loop) "$bin" loop mic spk >/dev/null ;;
    sox) "$bin" sox mic spk >/dev/null ;;
    bare) background setsid sox -q -t pulseaudio mic -t pulseaudio spk; pid=$! ;;
  esac
}

stop_row() {
  case "$1" in
    loop | sox) "$bin" close all >/dev/null ;;
    bare) kill -KILL "$pid"; wait "$pid" 2>/dev/null || true ;;
  esac
}

label_of() {
  case "$1" in
    loop) echo "ondix loop (default)" ;;
    sox) echo "ondix sox (default)" ;;
    bare) echo "bare sox (no PULSE_LATENCY_MSEC)" ;;
  esac
}

wanted() { [[ " $groups " == *" $1 "* ]]; }
echo "drift.sh: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $seconds s a row" >&2
checks=()
for e in $ppms; do
  checks+=("$e ppm: mic against clock.monitor: $(rig_check "$e") (expected $(python3 -c "print('%+.1f' % ($e * ($seconds - 3) / 1000.0))") ms)")
  echo "  ${checks[-1]}" >&2
done
rows=()
for e in $ppms; do
  for kind in loop sox bare; do
    wanted "$kind" || continue
    pid=""
    start_row "$kind"
    pace "$seconds" "$e"
    stop_row "$kind"
    result=$(python3 "$pacer" analyse "$work/run" --every "$every" | tail -n 1)
    rows+=("$e|$(label_of "$kind")|$result")
    echo "  $e ppm $(label_of "$kind"): $result" >&2
  done
done

echo
echo "Rig check (load at the end $(cut -d' ' -f1-3 /proc/loadavg)):"
for c in "${checks[@]}"; do echo "- $c"; done
echo
printf '| %6s | %-34s | %8s | %9s | %8s | %5s | %s |\n' ppm repeater "start ms" "ms/min" \
  dropouts rig "delay every ${every} s (ms)"
printf '|%s|%s|%s|%s|%s|%s|%s|\n' -------- "$(printf -- '-%.0s' {1..36})" ---------- \
  ----------- ---------- ------- ------------------
for row in "${rows[@]}"; do
  IFS='|' read -r e label result <<<"$row"
  read -r start slope dropouts tone markers late rest <<<"$result"
  printf '| %6s | %-34s | %8s | %9s | %8s | %5s | %s |\n' "$e" "$label" "$start" "$slope" \
    "$dropouts/${tone}s" "$late" "${rest:-}"
done
