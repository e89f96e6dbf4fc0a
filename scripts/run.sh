#!/bin/bash
# Installs what is missing, builds the native build and starts Ondix at its prompt.
# Arguments are passed to Ondix (then it runs them as one command and ends).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${ONDIX_BUILD_NATIVE:-$root/build-native}"
export ONDIX_BUILD_NATIVE="$native"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" native >/dev/null
exec "$native/ondix" "$@"
