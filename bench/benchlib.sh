# Set-up shared by the benchmarks; source it once `root` names the source tree.
#   bench_program [PATH]   sets bin: PATH, or build-native/ondix (built when missing)
#   bench_private_folder   sets work to a new folder, removed at exit (a later trap of the
#                          caller replaces that), with APPDATA inside it, so that a run
#                          neither reads nor creates the user's own files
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
