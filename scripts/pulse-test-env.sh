#!/bin/bash
# A private PulseAudio server for tests: its own runtime folder, null sinks as devices,
# no system service, no autospawn; works as root.
#
#   pulse-test-env.sh start DIR [SINK_DESCRIPTION...]
#       Starts the server with its files in DIR (created) and prints the environment that
#       clients need, as lines NAME=VALUE (PULSE_SERVER, PULSE_RUNTIME_PATH, ...; no
#       PULSE_SERVER where DIR holds a blank, which would split the address). Each
#       description gives one null sink (default: "Line 1 (Virtual Audio Cable)" and
#       "Ondix Test Speakers"), named ondix_test_sink_N, or NAME when it is given as
#       NAME=DESCRIPTION (NAME of letters, digits and _); every null sink also gives a
#       source NAME.monitor ("Monitor of ...").
#   pulse-test-env.sh stop DIR
#       Stops the server started with DIR.
#
# Shell use:  eval "$(scripts/pulse-test-env.sh start /tmp/p | sed 's/^/export /')"
set -euo pipefail

usage() { echo "usage: pulse-test-env.sh start|stop DIR [SINK_DESCRIPTION...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
action="$1"
dir="$(mkdir -p "$2" && cd "$2" && pwd)"
shift 2

stop_server() {
  [ -f "$dir/pid" ] || return 0
  local pid
  pid="$(cat "$dir/pid")"
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid"
}

case "$action" in
  stop) stop_server; exit 0 ;;
  start) ;;
  *) usage ;;
esac

stop_server
[ $# -gt 0 ] || set -- "Line 1 (Virtual Audio Cable)" "Ondix Test Speakers"

mkdir -p "$dir/runtime" "$dir/state" "$dir/home"
chmod 700 "$dir/runtime"
socket="$dir/runtime/native"
rm -f "$socket"

# Quoted for the module argument reader, so that a folder with blanks stays one value.
socket_arg="${socket//\\/\\\\}"
socket_arg="${socket_arg//\"/\\\"}"
modules=(-L "module-native-protocol-unix socket=\"$socket_arg\" auth-anonymous=1")
n=0
for description in "$@"; do
  n=$((n + 1))
  name="ondix_test_sink_$n"
  if [[ "$description" =~ ^([A-Za-z0-9_]+)=(.*)$ ]]; then
    name="${BASH_REMATCH[1]}"
    description="${BASH_REMATCH[2]}"
  fi
  # Double quotes inside the description would end the property value early.
  description="${description//\"/}"
  modules+=(-L "module-null-sink sink_name=$name rate=48000 sink_properties=\"device.description='$description'\"")
done

export XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime"
export PULSE_STATE_PATH="$dir/state" HOME="$dir/home"
unset PULSE_SERVER
# -n: no default script, only the modules named here (no hardware, no D-Bus, no X11).
setsid pulseaudio --system=no --daemonize=no --exit-idle-time=-1 --disallow-exit=no \
  --use-pid-file=no --log-target=file:"$dir/pulseaudio.log" --log-level=notice \
  -n "${modules[@]}" </dev/null >/dev/null 2>&1 &
echo $! >"$dir/pid"

# A server address is split at blanks: where the folder has one, clients find the server
# by its runtime folder instead (PULSE_RUNTIME_PATH/native).
server=()
[[ "$socket" =~ [[:space:]] ]] || server=("PULSE_SERVER=unix:$socket")
for _ in $(seq 100); do
  if [ -S "$socket" ] && env "${server[@]}" pactl info >/dev/null 2>&1; then
    [ ${#server[@]} -eq 0 ] || echo "${server[0]}"
    echo "PULSE_RUNTIME_PATH=$dir/runtime"
    echo "ONDIX_PULSE_DIR=$dir"
    exit 0
  fi
  kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
  sleep 0.1
done
# The log goes with the folder where a caller removes it: its end is told here.
{
  echo "pulse-test-env: the server did not start; its log ($dir/pulseaudio.log) ends:"
  tail -n 20 "$dir/pulseaudio.log" 2>/dev/null || echo "(no log was written)"
} >&2
stop_server
exit 1
