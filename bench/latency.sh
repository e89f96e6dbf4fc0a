#!/bin/bash
# How late, how whole and how costly sound is through each kind of repeater between two
# devices of a private PulseAudio server: cable1, a module-pipe-source, and spk, a
# module-pipe-sink, each with its own timer as two real devices have. bench/pacer.py
# feeds cable1 with the test signal and drains spk, both at 48000 frames per second of
# the monotonic clock, from one start: output frame m of spk is then due at the same
# instant as input frame m of cable1, so the recording of spk is aligned to the signal by
# its frame count (no second recorder, whose connection would start apart by an unknown
# time). `python3 bench/pacer.py selftest` checks the analysis on recordings of a known
# delay; the delays include the pipes' own buffers (43 ms each at most).
#
#   bench/latency.sh [--program PATH] [--sox-latencies "MS..."] [--sox-launches N]
#                    [--rows "loop sox module bare"]
#
# Runs as root in a private PID namespace of its own (it re-starts itself under
# `unshare -pf --mount-proc`), so that the SoX processes of other users of the machine
# are neither counted nor touched. For each row a repeater is started from cable1 to spk;
# then the test signal (a 1 kHz burst every 2 s, then 30 s of steady tone) is played.
# Columns:
#   delay     the median over the bursts of the onset in spk less the onset in cable1
#             (min-max beside it)
#   dropouts  silent gaps of 2 ms or more inside the steady tone that came through
#   CPU       CPU seconds per minute: of the SoX process; for a repeater that lives in
#             the sound server (module-loopback, `ondix loop`), the server's CPU beyond
#             what it used with the pacer alone (the first row, whose other columns are
#             empty)
#   rig       frames the pacer could not take from spk in time (its own hiccups under
#             load, written as silence)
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
source "$root/bench/benchlib.sh"
bench_private_namespace "$0" "$@"

program="" sox_latencies="" sox_launches=1 groups="loop sox module bare"
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --sox-latencies) sox_latencies="$2"; shift 2 ;;
    --sox-launches) sox_launches="$2"; shift 2 ;;
    --rows) groups="$2"; shift 2 ;;
    *) bench_usage "$0" ;;
  esac
done

bench_need sox paplay parec pactl python3
bench_program "$program"
bench_sound_server "unused=Unused"
pactl load-module module-pipe-source source_name=cable1 file="$work/cable1.fifo" \
  format=s16le rate=48000 channels=2 source_properties=device.description=Cable1 >/dev/null
pactl load-module module-pipe-sink sink_name=spk file="$work/spk.fifo" format=s16le \
  rate=48000 channels=2 sink_properties=device.description=Spk >/dev/null
lib="$root/bench/latencylib.py"
server_pid="$(cat "$work/pulse/pid")"

pacer="$root/bench/pacer.py"

rows=()
baseline_rate=0  # the server's CPU seconds per second with the player and recorder alone

# Plays the signal with TONE seconds of tone into cable1 while the pacer records spk into
# $work/run; sets seconds to the length of the run.
record() {
  local tone="$1"
  rm -rf "$work/run"
  mkdir -p "$work/run"
  "${device_clock[@]}" python3 "$pacer" run --source "$work/cable1.fifo" --sink "$work/spk.fifo" --signal bursts \
    --tone "$tone" --seconds "$(python3 -c "print($tone + 17)")" --out "$work/run"
  seconds=$(python3 -c "import json; print(json.load(open('$work/run/timing.json'))['seconds'])")
}

# Adds a row: LABEL, whose CPU counts (process PID, the server beyond the baseline, or
# baseline: no repeater, the server's CPU taken as the baseline).
measure() {
  local label="$1" cpu_kind="$2" pid="${3:-}" tone=30 before after cpu result
  [ "$cpu_kind" != baseline ] || tone=3
  before=$(python3 "$lib" cpu ${pid:-$server_pid})
  record "$tone"
  after=$(python3 "$lib" cpu ${pid:-$server_pid})
  result="$(python3 "$lib" analyse-pacer "$work/run" "$tone") $(python3 -c "import json; print(json.load(open('$work/run/timing.json'))['late_frames'])")"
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
  "$bin" sox cable1 spk >/dev/null
  settle
  measure "$label" process "$(ondix_sox_pid)"
  "$bin" close all >/dev/null
}

row_module() {  # label, module-loopback arguments...
  local label="$1" index
  shift
  index=$(pactl load-module module-loopback source=cable1 sink=spk "$@")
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
  "$bin" loop cable1 spk "$@" >/dev/null
  settle
  measure "$label" server
  "$bin" close all >/dev/null
}

row_bare_sox() {
  local pid
  # Without the exit trap, in a session of its own; stopped with SIGKILL, as SIGTERM to
  # SoX here reached the script's own trap and ended the run.
  (trap - EXIT INT TERM; exec setsid sox -q -t pulseaudio cable1 -t pulseaudio spk) &
  pid=$!
  settle
  measure "bare sox (no PULSE_LATENCY_MSEC)" process "$pid"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
}

echo "latency.sh: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); rows:" >&2
measure "no repeater (the pacer alone)" baseline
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

printf '\n| %-44s | %9s | %11s | %6s | %8s | %9s | %5s |\n' \
  "repeater (cable1 -> spk)" "delay ms" "min-max ms" "bursts" "dropouts" "CPU s/min" rig
printf '|%s|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "-----------" "-------------" \
  "--------" "----------" "-----------" -------
for row in "${rows[@]}"; do
  IFS='|' read -r label result cpu <<<"$row"
  if [ "$result" = n/a ]; then
    printf '| %-44s | %9s | %11s | %6s | %8s | %9s | %5s |\n' "$label" n/a n/a n/a n/a n/a n/a
    continue
  fi
  read -r median max min count dropouts tone late <<<"$result"
  [ "$cpu" != - ] || late=-  # the pacer alone: spk has nothing to play
  if [ "$count" = 0 ]; then
    printf '| %-44s | %9s | %11s | %6s | %8s | %9s | %5s |\n' "$label" - - - - "$cpu" "$late"
    continue
  fi
  printf '| %-44s | %9s | %11s | %6s | %8s | %9s | %5s |\n' "$label" "$median" "$min-$max" \
    "$count" "$dropouts/${tone%.*}s" "$cpu" "$late"
done
