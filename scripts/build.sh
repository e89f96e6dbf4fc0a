#!/bin/bash
# Configures and builds Ondix. Usage: build.sh [native|windows|all] (default: all).
# Build folders: build-native and build-windows at the top of the checkout
# (ONDIX_BUILD_NATIVE / ONDIX_BUILD_WINDOWS override them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${ONDIX_BUILD_NATIVE:-$root/build-native}"
windows="${ONDIX_BUILD_WINDOWS:-$root/build-windows}"
which="${1:-all}"

configure_and_build() {  # folder, extra cmake arguments...
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir"
}

case "$which" in
  native | all) configure_and_build "$native" ;;&
  windows | all)
    configure_and_build "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" ;;
  native) ;;
  *) echo "usage: build.sh [native|windows|all]" >&2; exit 2 ;;
esac
