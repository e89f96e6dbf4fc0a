#!/bin/bash
# Runs every fuzz target from its seed corpus and prints a table: target, executions,
# executions per second, seconds, corpus size, findings.
#   bench/fuzz.sh [seconds]          every target for that long (default 60 s), ASan build
#   bench/fuzz.sh --runs N [--lanes P] [target...]
#                                    every target (or those named) for N executions, P
#                                    targets at a time, in the fast UBSan-only build
#                                    (build-fuzz, or ONDIX_BUILD_FUZZ); then every input of
#                                    the grown corpus is run once more in the ASan build, so
#                                    memory faults that the fast build cannot see are found
#   bench/fuzz.sh --run-one <fuzz binary> <seed folder> <seconds>   (one brief run, as the
#       fuzz.<target> tests do: fails on a finding)
# The targets are built in the ASan build (build-asan, or ONDIX_BUILD_ASAN) with clang;
# the grown corpora and the inputs of findings go to <build>/fuzz-out/<target>/.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# libFuzzer's options for every run: a slow input is a finding after 10 s, a large one
# after 2 GB; inputs up to 16 kB, enough for the overflows of deep recursion. Runs by
# count take libFuzzer's usual 4 kB instead, so that ten million executions of each
# target take hours and not days.
fuzz_options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

run_one() {  # binary, seed folder, seconds, output folder; prints the libFuzzer log to out/log
  local bin="$1" seeds="$2" seconds="$3" out="$4"
  mkdir -p "$out/corpus" "$out/findings"
  # The report of a finding belongs in the log, not in the test run's report folder.
  local limit=(-max_total_time="$seconds" -max_len=16384)
  [ -n "${runs:-}" ] && limit=(-runs="$runs" -max_len=4096)
  env -u ASAN_OPTIONS -u UBSAN_OPTIONS "$bin" "${fuzz_options[@]}" \
    "${limit[@]}" -artifact_prefix="$out/findings/" "$out/corpus" "$seeds" \
    >"$out/log" 2>&1
}

if [ "${1:-}" = "--run-one" ]; then
  [ $# -eq 4 ] || { echo "usage: fuzz.sh --run-one <binary> <seeds> <seconds>" >&2; exit 2; }
  out="$(mktemp -d /tmp/ondix-fuzz.XXXXXX)"
  run_one "$2" "$3" "$4" "$out"
  rc=$?
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$out/log"
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$out/log"
    for f in "$out"/findings/*; do
      [ -f "$f" ] && echo "finding: $(basename "$f"): $(head -c 300 "$f" | od -An -c | head -n 8)"
    done
    echo "fuzz: $(basename "$2") failed (exit $rc); inputs kept in $out/findings" >&2
    exit 1
  fi
  rm -rf "$out"
  exit 0
fi

seconds=60
runs=""
lanes=1
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="${2:?--runs needs a count}"; shift 2 ;;
    --lanes) lanes="${2:?--lanes needs a count}"; shift 2 ;;
    [0-9]*) seconds="$1"; shift ;;
    *) only+=("$1"); shift ;;
  esac
done

configure() {  # build folder, sanitizer
  if [ ! -f "$1/build.ninja" ]; then
    CXX=clang++ cmake -S "$root" -B "$1" -G Ninja -DONDIX_SANITIZE="$2" -DONDIX_FUZZ=ON \
      >/dev/null || exit 1
  fi
}

asan="${ONDIX_BUILD_ASAN:-$root/build-asan}"
build="$asan"
if [ -n "$runs" ]; then
  build="${ONDIX_BUILD_FUZZ:-$root/build-fuzz}"
  configure "$build" undefined
fi
configure "$asan" address
targets=()
if [ ${#only[@]} -gt 0 ]; then
  targets=("${only[@]}")
else
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}" >/dev/null || exit 1
[ -z "$runs" ] || cmake --build "$asan" --target "${targets[@]/#/fuzz_}" >/dev/null || exit 1

fuzz_target() {  # target; leaves the run in $build/fuzz-out/<target>
  local t="$1" out="$build/fuzz-out/$1" start
  rm -rf "$out"
  start=$(date +%s)
  run_one "$build/fuzz/fuzz_$t" "$root/fuzz/corpus/$t" "$seconds" "$out"
  echo $(($(date +%s) - start)) >"$out/seconds"
  if [ -n "$runs" ]; then
    # Every input of the grown corpus once more under AddressSanitizer.
    mkdir -p "$out/asan-findings"
    env -u ASAN_OPTIONS -u UBSAN_OPTIONS "$asan/fuzz/fuzz_$t" -runs=0 -rss_limit_mb=2048 \
      -timeout=10 -artifact_prefix="$out/asan-findings/" "$out/corpus" >"$out/asan-log" 2>&1 \
      || echo "ASan replay failed: see $out/asan-log" >"$out/asan-findings/replay-failed"
  fi
}

# Targets in lanes: each lane takes every lanes-th target.
pids=()
for ((lane = 0; lane < lanes; lane++)); do
  (for ((i = lane; i < ${#targets[@]}; i += lanes)); do fuzz_target "${targets[$i]}"; done) &
  pids+=($!)
done
wait "${pids[@]}"

printf '%-12s %14s %10s %8s %8s %9s\n' target executions exec/s seconds corpus findings
status=0
for t in "${targets[@]}"; do
  out="$build/fuzz-out/$t"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -n1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/log" | tail -n1)"
  corpus="$(find "$out/corpus" -type f | wc -l)"
  findings="$(find "$out/findings" "$out/asan-findings" -type f 2>/dev/null | wc -l)"
  [ "$findings" -eq 0 ] || status=1
  printf '%-12s %14s %10s %8s %8s %9s\n' "$t" "${execs:-?}" "${rate:-?}" "$(cat "$out/seconds")" \
    "$corpus" "$findings"
done
[ "$status" -eq 0 ] || echo "findings: see $build/fuzz-out/<target>/ (findings, asan-findings, logs)" >&2
exit "$status"
