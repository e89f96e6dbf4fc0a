#!/bin/bash
# Installs what is missing, builds the native build and starts Ondix at its prompt.
# Arguments are passed to Ondix (then it runs them as one command and ends). Where no
# sound server answers, a private one with two virtual devices serves the session
# (with-sound.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${ONDIX_BUILD_NATIVE:-$root/build-native}"
export ONDIX_BUILD_NATIVE="$native"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" native >/dev/null
exec bash "$root/scripts/with-sound.sh" "$native/ondix" "$@"
