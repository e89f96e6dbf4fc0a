#!/bin/bash
# How repeaters hold their delay between two devices whose clocks differ, on one machine.
# Each repeater gets a device pair of its own: mic_<row>, a module-pipe-source fed by
# bench/pacer.py at 48000 x (1 + E) frames per second of the monotonic clock, and
# spk_<row>, a module-pipe-sink drained by the same pacer at exactly 48000 (the machine's
# clock, as a null sink's). The pacer times both ends on one clock, so a tone onset's delay
# is read straight from the frame counts (pacer.py tells how).
#
#   bench/drift.sh [--program PATH] [--seconds S] [--ppm "E..."] [--rows "loop sox bare"]
#                  [--every S] [--server pulseaudio|pipewire]
#
# Every row of every E runs at the same time, side by side, each with its own pacer:
# `ondix loop` and `ondix sox` at their defaults, and bare sox, each carrying S seconds of
# the drift signal (3.5 s of 1 kHz tone, 0.5 s of silence, again) from its mic to its spk.
# Meanwhile the rig's own check: for each E the first row's mic and a null sink's monitor
# are recorded side by side; mic must gain E x S microseconds on the other.
# Columns: the delay at the start and every --every seconds (30), its slope in ms a minute
# (least squares over every tone onset), dropouts (silences of 2 ms or more inside a tone),
# and rig: frames the pacer could not take from spk in time (the rig's own hiccups under
# load, not the repeater's; written as silence). The load average is read every 30 s.
# Defaults: S 600, E "+1000 -1000", the server PulseAudio (pipewire: PipeWire's PulseAudio
# server, whose pipe devices follow its graph's one clock instead, as the rig check shows).
# Runs as root in a private PID namespace (as bench/latency.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/benchlib.sh"
bench_private_namespace "$0" "$@"

program="" seconds=600 ppms="+1000 -1000" groups="loop sox bare" every=30 server=pulseaudio
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --ppm) ppms="$2"; shift 2 ;;
    --rows) groups="$2"; shift 2 ;;
    --every) every="$2"; shift 2 ;;
    --server) server="$2"; shift 2 ;;
    *) bench_usage "$0" ;;
  esac
done

bench_need sox parec pactl python3
bench_program "$program"
case "$server" in
  pulseaudio) bench_sound_server "clock=Machine_Clock" ;;
  pipewire) bench_need pipewire wireplumber pipewire-pulse dbus-daemon
    bench_pipewire_server clock ;;
  *) bench_usage "$0" ;;
esac
pacer="$root/bench/pacer.py"

# A background command without the exit trap (a killed subshell would run it).
background() { (trap - EXIT INT TERM; exec "$@") & }

tag_of() {  # ppm kind: a device-name part, e.g. p1000_loop
  local e="$1"
  e="${e/+/p}"
  e="${e/-/m}"
  [[ "$e" == [pm]* ]] || e="p$e"
  echo "${e}_$2"
}

label_of() {
  case "$1" in
    loop) echo "ondix loop (default)" ;;
    sox) echo "ondix sox (default)" ;;
    bare) echo "bare sox (no PULSE_LATENCY_MSEC)" ;;
  esac
}

wanted() { [[ " $groups " == *" $1 "* ]]; }
kinds=()
for kind in loop sox bare; do wanted "$kind" && kinds+=("$kind"); done
[ "${#kinds[@]}" -gt 0 ] || bench_usage "$0"

bare_pids=()
for e in $ppms; do
  for kind in "${kinds[@]}"; do
    tag=$(tag_of "$e" "$kind")
    pactl load-module module-pipe-source source_name="mic_$tag" file="$work/mic_$tag.fifo" \
      format=s16le rate=48000 channels=2 >/dev/null
    pactl load-module module-pipe-sink sink_name="spk_$tag" file="$work/spk_$tag.fifo" \
      format=s16le rate=48000 channels=2 >/dev/null
    case "$kind" in
      loop) "$bin" loop "mic_$tag" "spk_$tag" >/dev/null ;;
      sox) "$bin" sox "mic_$tag" "spk_$tag" >/dev/null ;;
      bare)
        background setsid sox -q -t pulseaudio "mic_$tag" -t pulseaudio "spk_$tag"
        bare_pids+=($!) ;;
    esac
  done
done

echo "drift.sh: $server, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $seconds s, rows" \
  "side by side: ${kinds[*]} at ${ppms}" >&2
pacers=()
for e in $ppms; do
  for kind in "${kinds[@]}"; do
    tag=$(tag_of "$e" "$kind")
    mkdir -p "$work/run/$tag"
    background "${device_clock[@]}" python3 "$pacer" run --source "$work/mic_$tag.fifo" \
      --sink "$work/spk_$tag.fifo" --seconds "$seconds" --source-ppm "$e" --out "$work/run/$tag"
    pacers+=($!)
  done
done
checkers=()
for e in $ppms; do
  background "${device_clock[@]}" python3 "$pacer" count "$((seconds - 5))" "mic_$(tag_of "$e" "${kinds[0]}")" \
    clock.monitor >"$work/check_$(tag_of "$e" x)"
  checkers+=($!)
done
# The load average every 30 s while the rows run.
background bash -c 'while :; do cut -d" " -f1 /proc/loadavg; sleep 30; done' >"$work/loads"
sampler=$!
for p in "${pacers[@]}" "${checkers[@]}"; do wait "$p"; done
kill "$sampler"
"$bin" close all >/dev/null
for p in "${bare_pids[@]}"; do
  kill -KILL "$p"
  wait "$p" 2>/dev/null || true
done

loads=$(python3 -c "
import statistics, sys
v = [float(x) for x in open('$work/loads').read().split()]
print('min %.2f, median %.2f, max %.2f' % (min(v), statistics.median(v), max(v)))")
echo
echo "Load average (1 min) during the run: $loads"
echo "Rig check (a plain recording of mic against clock.monitor):"
for e in $ppms; do
  echo "- $e ppm: $(cat "$work/check_$(tag_of "$e" x)") (expected $(python3 -c \
    "print('%+.1f' % ($e * ($seconds - 8) / 1000.0))") ms)"
done
echo
printf '| %6s | %-34s | %8s | %9s | %8s | %5s | %s |\n' ppm repeater "start ms" "ms/min" \
  dropouts rig "delay every ${every} s (ms)"
printf '|%s|%s|%s|%s|%s|%s|%s|\n' -------- "$(printf -- '-%.0s' {1..36})" ---------- \
  ----------- ---------- ------- ------------------
for e in $ppms; do
  for kind in "${kinds[@]}"; do
    result=$(python3 "$pacer" analyse "$work/run/$(tag_of "$e" "$kind")" --every "$every" |
      tail -n 1)
    read -r start slope dropouts tone markers late rest <<<"$result"
    printf '| %6s | %-34s | %8s | %9s | %8s | %5s | %s |\n' "$e" "$(label_of "$kind")" \
      "$start" "$slope" "$dropouts/${tone}s" "$late" "${rest:-}"
  done
done
