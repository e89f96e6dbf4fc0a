#!/bin/bash
# Runs every fuzz target for a given time (default 60 s each) from its seed corpus and
# prints a table: target, executions, executions per second, corpus size, findings.
#   bench/fuzz.sh [seconds]
#   bench/fuzz.sh --run-one <fuzz binary> <seed folder> <seconds>   (one brief run, as the
#       fuzz.<target> tests do: fails on a finding)
# The targets are built in the ASan build (build-asan, or ONDIX_BUILD_ASAN) with clang;
# the grown corpora and the inputs of findings go to <build>/fuzz-out/<target>/.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# libFuzzer's options for every run: a slow input is a finding after 10 s, a large one
# after 2 GB; inputs up to 16 kB, enough for the overflows of deep recursion.
fuzz_options=(-timeout=10 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1)

run_one() {  # binary, seed folder, seconds, output folder; prints the libFuzzer log to out/log
  local bin="$1" seeds="$2" seconds="$3" out="$4"
  mkdir -p "$out/corpus" "$out/findings"
  # The report of a finding belongs in the log, not in the test run's report folder.
  env -u ASAN_OPTIONS -u UBSAN_OPTIONS "$bin" "${fuzz_options[@]}" \
    -max_total_time="$seconds" -artifact_prefix="$out/findings/" "$out/corpus" "$seeds" \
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

seconds="${1:-60}"
build="${ONDIX_BUILD_ASAN:-$root/build-asan}"
if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DONDIX_SANITIZE=address -DONDIX_FUZZ=ON \
    >/dev/null || exit 1
fi
targets=()
for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
cmake --build "$build" --target "${targets[@]/#/fuzz_}" >/dev/null || exit 1

printf '%-12s %14s %10s %8s %9s\n' target executions exec/s corpus findings
status=0
for t in "${targets[@]}"; do
  out="$build/fuzz-out/$t"
  run_one "$build/fuzz/fuzz_$t" "$root/fuzz/corpus/$t" "$seconds" "$out"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -n1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/log" | tail -n1)"
  corpus="$(find "$out/corpus" -type f | wc -l)"
  findings="$(find "$out/findings" -type f | wc -l)"
  [ "$findings" -eq 0 ] || status=1
  printf '%-12s %14s %10s %8s %9s\n' "$t" "${execs:-?}" "${rate:-?}" "$corpus" "$findings"
done
[ "$status" -eq 0 ] || echo "findings: see $build/fuzz-out/<target>/findings and log" >&2
exit "$status"
