#!/bin/bash
# How late, how whole and how costly sound is through each kind of repeater between two
# devices of a private PulseAudio server: cable1 and spk, two stereo sinks that are the
# front and the rear channels of one four-channel null sink, bus.
#
#   bench/latency.sh [--program PATH] [--sox-latencies "MS..."] [--sox-launches N]
#                    [--rows "loop sox module bare"]
#
# Runs as root in a private PID namespace of its own (it re-starts itself under
# `unshare -pf --mount-proc`), so that the SoX processes of other users of the machine
# are neither counted nor touched. For each row a repeater is started from
# cable1.monitor to spk; then a test signal is played into cable1 (a 1 kHz burst every
# 2 s, then 30 s of steady tone) while one recorder takes bus.monitor: its front channels
# are what reached cable1, its rear ones what the repeater delivered to spk, sample for
# sample as the server rendered them (two recordings of the two monitors would start apart by
# as much as the recorder's connections take, a few hundred ms on a busy machine).
# Columns:
#   delay     the median over the bursts of the onset in spk less the onset in cable1
#             (min-max beside it)
#   dropouts  silent gaps of 2 ms or more inside the steady tone that came through
#   CPU       CPU seconds per minute: of the SoX process; for a repeater that lives in
#             the sound server (module-loopback, `ondix loop`), the server's CPU beyond
#             what it used with the player and recorder alone (the first row, whose
#             other columns are empty)
# Rows: `ondix loop` at its default and at 20 and 60 ms (n/a when the program has no
# `loop` command), `ondix sox` at its default (SoXLatencyMs of ondix_defaults.ini),
# module-loopback at its default and at latency_msec=20 (loaded with pactl), and bare
# sox. --sox-latencies adds a row of `ondix sox` per SoXLatencyMs value given (MS/BYTES
# also gives SoX `--buffer BYTES`);
# --sox-launches N measures `ondix sox` at its default N times (each a new launch);
# --rows names the groups of rows to run (all four by default).
# A full run takes about 6 minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

program="" sox_latencies="" sox_launches=1 groups="loop sox module bare"
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --sox-latencies) sox_latencies="$2"; shift 2 ;;
    --sox-launches) sox_launches="$2"; shift 2 ;;
    --rows) groups="$2"; shift 2 ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done

if [ "${ONDIX_LATENCY_BENCH_INSIDE:-}" != yes ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "latency.sh: run it as root (it needs a private PID namespace)" >&2
    exit 1
  fi
  args=(--sox-launches "$sox_launches" --rows "$groups")
  [ -z "$program" ] || args+=(--program "$program")
  [ -z "$sox_latencies" ] || args+=(--sox-latencies "$sox_latencies")
  exec env ONDIX_LATENCY_BENCH_INSIDE=yes unshare -pf --mount-proc bash "$0" "${args[@]}"
fi

for tool in sox paplay parec pactl python3; do
  command -v "$tool" >/dev/null || { echo "latency.sh: $tool is missing" >&2; exit 1; }
done

source "$root/bench/benchlib.sh"
bench_program "$program"
bench_sound_server "unused=Unused"
bus_channels=front-left,front-right,rear-left,rear-right
pactl load-module module-null-sink sink_name=bus rate=48000 channels=4 \
  channel_map=$bus_channels sink_properties=device.description=Bus >/dev/null
for side in cable1:front-left,front-right spk:rear-left,rear-right; do
  pactl load-module module-remap-sink sink_name="${side%%:*}" master=bus channels=2 \
    master_channel_map="${side#*:}" channel_map=front-left,front-right remix=no >/dev/null
done
lib="$root/bench/latencylib.py"
server_pid="$(cat "$work/pulse/pid")"

python3 "$lib" signal "$work/signal.wav" 30
python3 "$lib" signal "$work/short.wav" 3

rows=()
baseline_rate=0  # the server's CPU seconds per second with the player and recorder alone

# Plays SIGNAL into cable1 while recording bus.monitor to $work/rec.raw; sets seconds to
# the length of the recording.
record() {
  local signal="$1" started rec
  rm -f "$work/rec.raw"
  # Fragments of 20 ms, so that the end of the recording arrives before it is stopped.
  PULSE_LATENCY_MSEC=20 parec -d bus.monitor --raw --format=s16le --rate=48000 \
    --channels=4 --channel-map=$bus_channels >"$work/rec.raw" &
  rec=$!
  started=$(date +%s.%N)
  sleep 0.5
  paplay -d cable1 "$signal"
  sleep 3
  kill -TERM "$rec"
  wait "$rec" || true
  seconds=$(python3 -c "import time; print(time.time() - $started)")
}

# Adds a row: LABEL, whose CPU counts (process PID, the server beyond the baseline, or
# baseline: no repeater, the server's CPU taken as the baseline).
measure() {
  local label="$1" cpu_kind="$2" pid="${3:-}" tone=30 before after cpu result
  [ "$cpu_kind" != baseline ] || tone=3
  before=$(python3 "$lib" cpu ${pid:-$server_pid})
  if [ "$cpu_kind" = baseline ]; then record "$work/short.wav"; else record "$work/signal.wav"; fi
  after=$(python3 "$lib" cpu ${pid:-$server_pid})
  result=$(python3 "$lib" analyse "$work/rec.raw" "$tone")
  case "$cpu_kind" in
    baseline)
      baseline_rate=$(python3 -c "print(($after - $before) / $seconds)")
      cpu="-" ;;
    server) cpu=$(python3 -c "print('%.2f' % (max(0.0, ($after - $before) / $seconds - $baseline_rate) * 60))") ;;
    process) cpu=$(python3 -c "print('%.2f' % (($after - $before) / $seconds * 60))") ;;
  esac
  rows+=("$label|$result|$cpu")
  printf '  %-44s %s cpu %s\n' "$label" "$result" "$cpu" >&2
}

settle() { sleep 1.5; }

ondix_sox_pid() {
  "$bin" ls --json | python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["handle"]["id"])'
}

row_ondix_sox() {  # label, SoXLatencyMs or "" for the default, SoX's --buffer or ""
  local label="$1" latency="$2" buffer="$3"
  mkdir -p "$APPDATA/ondix"
  {
    [ -z "$latency" ] || printf '[Global]\nSoXLatencyMs = %s\n' "$latency"
    [ -z "$buffer" ] || printf '[DefaultSoXOptions]\nall = --buffer %s\n' "$buffer"
  } >"$APPDATA/ondix/ondix.ini"
  "$bin" sox cable1.monitor spk >/dev/null
  settle
  measure "$label" process "$(ondix_sox_pid)"
  "$bin" close all >/dev/null
}

row_module() {  # label, module-loopback arguments...
  local label="$1" index
  shift
  index=$(pactl load-module module-loopback source=cable1.monitor sink=spk "$@")
  settle
  measure "$label" server
  pactl unload-module "$index"
}

row_ondix_loop() {  # label, loop arguments...
  local label="$1"
  shift
  if ! "$bin" help | grep -qw loop; then
    rows+=("$label|n/a|n/a")
    return
  fi
  "$bin" loop cable1.monitor spk "$@" >/dev/null
  settle
  measure "$label" server
  "$bin" close all >/dev/null
}

row_bare_sox() {
  local pid
  sox -q -t pulseaudio cable1.monitor -t pulseaudio spk &
  pid=$!
  settle
  measure "bare sox (no PULSE_LATENCY_MSEC)" process "$pid"
  kill -TERM "$pid"
  wait "$pid" || true
}

echo "latency.sh: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); rows:" >&2
measure "no repeater (player and recorder alone)" baseline
wanted() { [[ " $groups " == *" $1 "* ]]; }
if wanted loop; then
  row_ondix_loop "ondix loop (default)"
  row_ondix_loop "ondix loop --latency 20" --latency 20
  row_ondix_loop "ondix loop --latency 60" --latency 60
fi
if wanted sox; then
  default_ms=$(sed -n 's/^[[:space:]]*SoXLatencyMs[[:space:]]*=[[:space:]]*//p' \
    "$(dirname "$bin")/ondix_defaults.ini")
  for ((i = 1; i <= sox_launches; i++)); do
    row_ondix_sox "ondix sox (default, SoXLatencyMs ${default_ms:-unset})" "" ""
  done
  for ms in $sox_latencies; do
    if [[ "$ms" == */* ]]; then
      row_ondix_sox "ondix sox, SoXLatencyMs = ${ms%/*}, --buffer ${ms#*/}" "${ms%/*}" "${ms#*/}"
    else
      row_ondix_sox "ondix sox, SoXLatencyMs = $ms" "$ms" ""
    fi
  done
fi
if wanted module; then
  row_module "module-loopback (default)"
  row_module "module-loopback latency_msec=20" latency_msec=20
fi
if wanted bare; then
  row_bare_sox
fi

printf '\n| %-44s | %9s | %11s | %6s | %8s | %9s |\n' \
  "repeater (cable1.monitor -> spk)" "delay ms" "min-max ms" "bursts" "dropouts" "CPU s/min"
printf '|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "-----------" "-------------" \
  "--------" "----------" "-----------"
for row in "${rows[@]}"; do
  IFS='|' read -r label result cpu <<<"$row"
  if [ "$result" = n/a ]; then
    printf '| %-44s | %9s | %11s | %6s | %8s | %9s |\n' "$label" n/a n/a n/a n/a n/a
    continue
  fi
  read -r median max min count dropouts tone <<<"$result"
  if [ "$count" = 0 ]; then
    printf '| %-44s | %9s | %11s | %6s | %8s | %9s |\n' "$label" - - - - "$cpu"
    continue
  fi
  printf '| %-44s | %9s | %11s | %6s | %8s | %9s |\n' "$label" "$median" "$min-$max" \
    "$count" "$dropouts/${tone%.*}s" "$cpu"
done
