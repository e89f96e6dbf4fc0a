#!/bin/bash
# Installs what is missing, builds the native and the Windows build and the two
# sanitizer builds, and runs every test: of both builds (the Windows one under Wine), the
# unit and end-to-end tests and brief fuzz runs under AddressSanitizer and
# UndefinedBehaviorSanitizer, the unit tests under ThreadSanitizer. Ends non-zero when
# anything fails or a sanitizer reports anything.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${ONDIX_BUILD_NATIVE:-$root/build-native}"
windows="${ONDIX_BUILD_WINDOWS:-$root/build-windows}"
asan="${ONDIX_BUILD_ASAN:-$root/build-asan}"
tsan="${ONDIX_BUILD_TSAN:-$root/build-tsan}"
export ONDIX_BUILD_NATIVE="$native" ONDIX_BUILD_WINDOWS="$windows"
export ONDIX_BUILD_ASAN="$asan" ONDIX_BUILD_TSAN="$tsan"

# ccache, when there, keeps the objects of earlier runs, also of other checkouts.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
# CTest runs two tests at a time (the tests that would see each other's repeaters take
# turns, see tests/CMakeLists.txt).
jobs="${ONDIX_TEST_JOBS:-2}"

stage_started=$SECONDS
stage_times=()
stage_done() {  # title
  stage_times+=("$1 $((SECONDS - stage_started)) s")
  stage_started=$SECONDS
}

bash "$root/scripts/setup.sh" || exit 1
stage_done setup
# No debug information where nothing reads it, file and line for the sanitizers' reports
# (when this run configures the build folders).
for build in all asan tsan; do
  debug=none
  [ "$build" = all ] || debug=lines
  ONDIX_DEBUG_INFO="${ONDIX_DEBUG_INFO:-$debug}" bash "$root/scripts/build.sh" "$build" || exit 1
  stage_done "build $build"
done

work="$(mktemp -d /tmp/ondix-test.XXXXXX)"
xvfb_pid=""
cleanup() {
  bash "$root/scripts/pulse-test-env.sh" stop "$work/pulse" >/dev/null 2>&1
  (source "$root/scripts/wine-prefix.sh" && wineserver -k) >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# One virtual display for every Windows program that opens a window.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ -s "$work/display" ]; then
  export DISPLAY=":$(head -n1 "$work/display")"
else
  echo "test: Xvfb did not start; Windows tests run without a display" >&2
fi

# A private sound server with null sinks, for the tests that play or list devices.
if pulse_env="$(bash "$root/scripts/pulse-test-env.sh" start "$work/pulse")"; then
  while IFS= read -r line; do export "$line"; done <<<"$pulse_env"
else
  echo "test: no private PulseAudio server; sound tests will skip" >&2
fi

# Wine boots its services once for the whole run, not once per test.
(source "$root/scripts/wine-prefix.sh" && wineserver -p && wine cmd /c exit) </dev/null >/dev/null 2>&1

total_passed=0
total_skipped=0
total_failed=0
status=0
skipped_tests=()
run_ctest() {  # title, build folder, ctest arguments...
  echo "=== $1 tests ==="
  local log="$work/ctest-$1.log"
  # A test runs once: a test that fails now and then shows a fault.
  ctest --test-dir "$2" --output-on-failure -j "$jobs" "${@:3}" 2>&1 |
    tee "$log"
  local rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  local summary
  summary="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n1)"
  if [ -n "$summary" ]; then
    local failed all
    failed="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")"
    all="$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$summary")"
    local skipped line
    skipped="$(grep -c -E '\*\*\*Skipped|Not Run' "$log" || true)"
    while IFS= read -r line; do
      [ -n "$line" ] && skipped_tests+=("$1: $line")
    done < <(grep -E '\*\*\*Skipped|Not Run' "$log" | sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: //')
    total_failed=$((total_failed + failed))
    total_skipped=$((total_skipped + skipped))
    total_passed=$((total_passed + all - failed - skipped))
  elif [ "$rc" -ne 0 ]; then
    total_failed=$((total_failed + 1))
  fi
}
run_ctest native "$native"
stage_done "native tests"
run_ctest windows "$windows"
stage_done "windows tests"

# The sanitizers write their reports into files, also those of the programs the tests
# start and whose error output a test may not show; any report fails the run.
reports="$work/sanitizers"
mkdir -p "$reports"
sanitizer_reports() {  # title
  local found=0 f
  for f in "$reports"/*; do
    [ -f "$f" ] || continue
    found=1
    echo "--- $1: sanitizer report $(basename "$f") ---"
    head -n 80 "$f"
  done
  rm -f "$reports"/*
  if [ "$found" -ne 0 ]; then
    status=1
    total_failed=$((total_failed + 1))
  fi
}
export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
run_ctest asan "$asan"
sanitizer_reports asan
stage_done "asan tests"
unset ASAN_OPTIONS UBSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$reports/tsan"
run_ctest tsan "$tsan" -E '^(e2e|fuzz)\.'
sanitizer_reports tsan
stage_done "tsan tests"
unset TSAN_OPTIONS

# CI provides every facility the tests probe for: a test that could not run there means
# the run is broken, not that the test passed.
if [ ${#skipped_tests[@]} -gt 0 ]; then
  echo "=== tests that could not run ==="
  printf '%s\n' "${skipped_tests[@]}"
  if [ "${CI:-}" = "true" ]; then
    echo "CI=true: a test that cannot run fails the run"
    status=1
    total_failed=$((total_failed + ${#skipped_tests[@]}))
    total_skipped=$((total_skipped - ${#skipped_tests[@]}))
  fi
fi

echo "=== time per stage ==="
printf '%s\n' "${stage_times[@]}"
echo "=== all builds ==="
echo "ondix: $total_passed passed, $total_failed failed, $total_skipped skipped"
exit "$status"
