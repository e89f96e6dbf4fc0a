#!/bin/bash
# Runs a command (run.sh: Ondix) with a sound server. When a PulseAudio server answers (a
# desktop's PulseAudio, or PipeWire's PulseAudio server) the command uses it. When none
# does (a server, a container, a new install without a desktop), a private PulseAudio
# with two virtual devices serves the command, says so in one line, and is stopped when
# the command ends. Gives the command's exit status.
#
#   with-sound.sh COMMAND [ARGUMENT...]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: with-sound.sh COMMAND [ARGUMENT...]" >&2; exit 2; }

# Asks the server the command would reach, without starting one by the way (libpulse
# would autospawn a daemon that outlives the command).
server_answers() {
  command -v pactl >/dev/null || return 1
  local conf
  conf="$(mktemp)" || return 1
  echo "autospawn = no" >"$conf"
  PULSE_CLIENTCONFIG="$conf" timeout 5 pactl info >/dev/null 2>&1
  local answered=$?
  rm -f "$conf"
  return "$answered"
}

if server_answers; then
  exec "$@"
fi

private="$(mktemp -d "${TMPDIR:-/tmp}/ondix-sound.XXXXXX")" || exit 1
stop_private() {
  bash "$root/scripts/pulse-test-env.sh" stop "$private/pulse" >/dev/null 2>&1
  rm -rf "$private"
}
# The private server goes with this script, also when the script is killed outright: a
# watchdog waits for the end of a pipe that only this script holds open, then stops it.
exec {guard}> >(
  exec >/dev/null 2>&1
  read -r _
  stop_private
)
watchdog=$!
on_exit() {
  kill "$watchdog" 2>/dev/null
  stop_private
}
trap on_exit EXIT
trap 'exit 129' HUP
trap 'exit 143' TERM

if ! lines="$(bash "$root/scripts/pulse-test-env.sh" start "$private/pulse" \
  "speakers=Speakers (private)" "cable1=Line 1 (private cable)" {guard}>&-)"; then
  echo "No sound server answers, and a private PulseAudio could not be started (the" \
    "reason is above): there are no sound devices." >&2
  "$@" {guard}>&-
  exit
fi
# A server address named before would win over the private server's runtime folder.
unset PULSE_SERVER
while IFS= read -r line; do export "${line?}"; done <<<"$lines"
echo "No sound server answers: a private PulseAudio serves this session with two virtual" \
  "devices, speakers and cable1 (and their monitors); they go when Ondix ends." >&2
"$@" {guard}>&-
