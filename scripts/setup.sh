#!/bin/bash
# Installs the Debian packages that building, running and testing Ondix need; only the
# missing ones, so a second run is quick. Needs root or sudo.
set -euo pipefail

packages=(
  # native build
  g++ cmake ninja-build pkg-config libedit-dev libpulse-dev libgtest-dev googletest
  # a compiler cache: test.sh's later runs on the same machine reuse its objects
  ccache
  # the release check's HTTPS client (loaded at run time) and the system's authorities
  libcurl4-openssl-dev libcurl4 ca-certificates
  # JSON library (header-only, used by both builds)
  nlohmann-json3-dev
  # packages: the Debian package and its manual page, checked by lintian
  dpkg-dev help2man lintian man-db
  # Windows build, and running it under Wine (with a virtual display)
  g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth
  # sound for the tests: a private PulseAudio server with null sinks, and SoX
  pulseaudio pulseaudio-utils sox libsox-fmt-pulse
  # loop repeaters on PipeWire's PulseAudio server: a private one with its session bus
  pipewire pipewire-pulse wireplumber dbus-daemon
  # tests and benchmarks
  python3 procps time hyperfine util-linux
  # a throwaway certificate authority for the release check's local HTTPS server
  openssl
  # the sanitizer builds and the fuzz targets (libFuzzer comes with clang's run-time library)
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q "${missing[@]}"
