# Set-up shared by the benchmarks; source it once `root` names the source tree.
#   bench_usage SCRIPT     prints the comment at the head of SCRIPT (its usage) and exits 2
#   bench_private_namespace SCRIPT ARGS...  re-starts SCRIPT with ARGS as root in a PID
#                          namespace of its own (`unshare -pf --mount-proc`), so that the
#                          SoX processes of other users of the machine are neither counted
#                          nor touched; returns inside it
#   bench_need TOOL...     fails unless every TOOL is on PATH
#   device_clock           the words to put before a pacer (the devices' hardware clocks
#                          stand-in): real-time priority 20 where the system grants it,
#                          above the sound server (5) and SoX repeaters (4), as a sound
#                          card's clock is above any program's load; else none
#   bench_program [PATH]   sets bin: PATH, or build-native/ondix (built when missing)
#   bench_private_folder   sets work to a new folder, removed at exit (a later trap of the
#                          caller replaces that), with APPDATA inside it, so that a run
#                          neither reads nor creates the user's own files
#   bench_sound_server NAME...  sets work as above and starts a private PulseAudio there
#                          with one null sink per NAME; at exit the run's repeaters are
#                          closed and the server stopped; fails when SoX repeaters run
#                          already (they would be counted as the run's)
#   bench_pipewire_server NAME...  as bench_sound_server, with a private PipeWire (pipewire,
#                          wireplumber, pipewire-pulse and a session bus of their own, as
#                          tests/e2e/watchfixture.py starts them) answering as PulseAudio
#   bench_toned_repeaters N  N SoX repeaters carrying a tone (see below)
bench_usage() {
  sed -n '2,/^set -euo/p' "$1" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

bench_private_namespace() {
  local script="$1"
  shift
  [ "${ONDIX_BENCH_NAMESPACE:-}" != yes ] || return 0
  if [ "$(id -u)" != 0 ]; then
    echo "$(basename "$script"): run it as root (it needs a private PID namespace)" >&2
    exit 1
  fi
  exec env ONDIX_BENCH_NAMESPACE=yes unshare -pf --mount-proc bash "$script" "$@"
}

bench_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
  done
}

device_clock=()
if chrt -r 20 true 2>/dev/null; then device_clock=(chrt -r 20); fi

bench_program() {
  bin="${1:-${ONDIX_BUILD_NATIVE:-$root/build-native}/ondix}"
  if [ ! -x "$bin" ]; then
    bash "$root/scripts/build.sh" native >/dev/null
  fi
}

bench_private_folder() {
  work="$(mktemp -d /tmp/ondix-bench.XXXXXX)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/appdata"
  export APPDATA="$work/appdata"
}

bench_sound_server() {
  work="$(mktemp -d /tmp/ondix-bench.XXXXXX)"
  ours=""
  bench_cleanup() {
    [ -z "$ours" ] || APPDATA="$work/appdata" "$bin" close all >/dev/null 2>&1 || true
    bash "$root/scripts/pulse-test-env.sh" stop "$work/pulse" >/dev/null 2>&1 || true
    rm -rf "$work"
  }
  trap bench_cleanup EXIT INT TERM
  mkdir -p "$work/appdata"
  export APPDATA="$work/appdata"
  local line
  while IFS= read -r line; do export "$line"; done < <(
    bash "$root/scripts/pulse-test-env.sh" start "$work/pulse" "$@")
  if [ "$("$bin" ls)" != "Loaded repeaters: 0" ]; then
    echo "bench: SoX repeaters are already running; close them first" >&2
    exit 1
  fi
  ours=yes
}


bench_pipewire_server() {
  work="$(mktemp -d /tmp/ondix-bench.XXXXXX)"
  ours="" pw_pids=()
  bench_cleanup() {
    [ -z "$ours" ] || APPDATA="$work/appdata" "$bin" close all >/dev/null 2>&1 || true
    local p
    for p in "${pw_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pw_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
  }
  trap bench_cleanup EXIT INT TERM
  mkdir -p "$work/appdata" "$work/pw/home" "$work/pw/config" "$work/pw/state" "$work/pw/data"
  mkdir -m 700 "$work/pw/run"
  export APPDATA="$work/appdata" HOME="$work/pw/home" XDG_CONFIG_HOME="$work/pw/config"
  export XDG_STATE_HOME="$work/pw/state" XDG_DATA_HOME="$work/pw/data"
  export XDG_RUNTIME_DIR="$work/pw/run" PULSE_SERVER="unix:$work/pw/run/pulse/native"
  unset PULSE_RUNTIME_PATH DBUS_SESSION_BUS_ADDRESS
  local address name i
  (trap - EXIT INT TERM; exec dbus-daemon --session --nofork --print-address=1) \
    >"$work/pw/bus" 2>/dev/null &
  pw_pids+=($!)
  for ((i = 0; i < 100; i++)); do
    address="$(head -n 1 "$work/pw/bus")"
    [ -z "$address" ] || break
    sleep 0.1
  done
  export DBUS_SESSION_BUS_ADDRESS="$address"
  for name in pipewire wireplumber pipewire-pulse; do
    (trap - EXIT INT TERM; exec "$name") >>"$work/pw/log" 2>&1 &
    pw_pids+=($!)
    for ((i = 0; i < 150; i++)); do
      [ "$name" != pipewire ] || [ ! -S "$work/pw/run/pipewire-0" ] || break
      [ "$name" != pipewire-pulse ] || ! pactl info >/dev/null 2>&1 || break
      [ "$name" != wireplumber ] && sleep 0.1 || break
    done
  done
  pactl info >/dev/null || { echo "bench: PipeWire did not answer" >&2; exit 1; }
  for name in "$@"; do
    pactl load-module module-null-sink sink_name="${name%%=*}" >/dev/null
  done
  if [ "$("$bin" ls)" != "Loaded repeaters: 0" ]; then
    echo "bench: SoX repeaters are already running; close them first" >&2
    exit 1
  fi
  ours=yes
}

# bench_toned_repeaters N: after bench_sound_server with at least two sinks, plays a
# -6 dBFS tone into the first (its pid in `tone`, killed at exit) and applies N SoX
# repeaters bench1..benchN from its monitor to the second; fails unless all N run.
bench_toned_repeaters() {
  local n="$1" lines="" i listed
  src=ondix_test_sink_1
  dst=ondix_test_sink_2
  sox -q -n -t pulseaudio "$src" synth 3600 sine 440 vol 0.5 &
  tone=$!
  trap 'kill $tone 2>/dev/null || true; bench_cleanup' EXIT INT TERM
  for ((i = 1; i <= n; i++)); do lines+="SoX $src.monitor $dst :bench$i"$'\n'; done
  printf '%s' "$lines" >"$work/lines.txt"
  "$bin" apply "$work/lines.txt" >/dev/null
  listed="$("$bin" ls | grep -c bench || true)"
  [ "$listed" -eq "$n" ] || { echo "bench: $listed of $n repeaters run" >&2; exit 1; }
}
