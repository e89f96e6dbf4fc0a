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

bench_sound_server "Bench Source" "Bench Destination"
bench_toned_repeaters "$n"
echo "repeaters: $n SoX, each carrying a -6 dBFS tone; top: $("$bin" top | awk 'NR > 2 {print $NF}' | sort | uniq -c | xargs)"

python3 "$root/bench/toplib.py" "$bin" "$work" "$seconds" "$trials"
