#!/bin/bash
# What the live view `ondix top` costs and how fast its meters follow sound, with N SoX
# repeaters (default 10) carrying a tone on a private PulseAudio server:
# - CPU: the view's own CPU time over SECONDS_RUN (default 30) of running in a pseudo
#   terminal, in % of one core, and the sound server's CPU over the same time without
#   and with the view (its meters are record streams in the server);
# - tone to meter: the tone player's stream is muted, then unmuted (pactl); the time from
#   the unmute's answer to the first frame whose row shows the tone (above -20 dBFS),
#   through one SoX repeater, TRIALS times (default 10): median, smallest and largest.
# Not a test: it prints numbers. Usage: bench/top.sh [PATH_TO_ONDIX] (default:
# build-native/ondix); N, SECONDS_RUN and TRIALS from the environment. Other SoX repeaters on
# the machine must not run (`unshare -pf --mount-proc bench/top.sh` where they do).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/benchlib.sh"
bench_program "${1:-}"
n="${N:-10}"
seconds="${SECONDS_RUN:-30}"
trials="${TRIALS:-10}"

bench_sound_server "Bench Source" "Bench Destination" "Bench Quiet"
src=ondix_test_sink_1
dst=ondix_test_sink_2
sox -q -n -t pulseaudio "$src" synth 3600 sine 440 vol 0.5 &
tone=$!
trap 'kill $tone 2>/dev/null || true; bench_cleanup' EXIT INT TERM

lines=""
for ((i = 1; i <= n; i++)); do lines+="SoX $src.monitor $dst :bench$i"$'\n'; done
printf '%s' "$lines" >"$work/lines.txt"
"$bin" apply "$work/lines.txt" >/dev/null
listed="$("$bin" ls | grep -c bench || true)"
[ "$listed" -eq "$n" ] || { echo "bench: $listed of $n repeaters run" >&2; exit 1; }
echo "repeaters: $n SoX, each carrying a -6 dBFS tone; top: $("$bin" top | awk 'NR > 2 {print $NF}' | sort | uniq -c | xargs)"

python3 "$root/bench/toplib.py" "$bin" "$work" "$seconds" "$trials"
