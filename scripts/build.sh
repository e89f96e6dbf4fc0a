#!/bin/bash
# Configures and builds Ondix. Usage: build.sh [native|windows|all|asan|tsan]
# (default: all, which is native and windows). asan and tsan are native builds with clang
# under AddressSanitizer with UndefinedBehaviorSanitizer (and the fuzz targets), and under
# ThreadSanitizer (its unit tests only, the one suite run under it). Build folders:
# build-native, build-windows, build-asan and build-tsan at the top of the checkout
# (ONDIX_BUILD_NATIVE / _WINDOWS / _ASAN / _TSAN override them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${ONDIX_BUILD_NATIVE:-$root/build-native}"
windows="${ONDIX_BUILD_WINDOWS:-$root/build-windows}"
asan="${ONDIX_BUILD_ASAN:-$root/build-asan}"
tsan="${ONDIX_BUILD_TSAN:-$root/build-tsan}"
which="${1:-all}"

# ONDIX_DEBUG_INFO: full (the default: -g), lines (file and line only, enough for the
# sanitizers' reports) or none; test.sh takes less than full, which the tests never need
# and which costs a third of the compile time. Read when a build folder is configured.
debug_flags() {
  case "${ONDIX_DEBUG_INFO:-full}" in
    full) ;;
    lines) echo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" ;;
    none) echo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" ;;
    *) echo "build.sh: ONDIX_DEBUG_INFO must be full, lines or none" >&2; exit 2 ;;
  esac
}

configure_and_build() {  # folder, extra cmake arguments...
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    local debug
    debug="$(debug_flags)"
    cmake -S "$root" -B "$dir" -G Ninja ${debug:+"$debug"} "$@"
  fi
  cmake --build "$dir" ${targets:+--target $targets}
}
# Targets to build (all when empty): the ThreadSanitizer build runs only the unit tests.
targets=""

case "$which" in
  native | all) configure_and_build "$native" ;;&
  windows | all)
    configure_and_build "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" ;;
  native) ;;
  asan) CXX=clang++ configure_and_build "$asan" -DONDIX_SANITIZE=address -DONDIX_FUZZ=ON ;;
  tsan)
    targets=ondix_unit_tests
    CXX=clang++ configure_and_build "$tsan" -DONDIX_SANITIZE=thread ;;
  *) echo "usage: build.sh [native|windows|all|asan|tsan]" >&2; exit 2 ;;
esac
