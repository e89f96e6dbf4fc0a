#!/bin/bash
# Builds the packages: the Debian package from the native build and the zip from the
# Windows build. Usage: package.sh [native|windows|all] (default: all). The packages are
# left in packages/ at the top of the checkout.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${ONDIX_BUILD_NATIVE:-$root/build-native}"
windows="${ONDIX_BUILD_WINDOWS:-$root/build-windows}"
out="$root/packages"
which="${1:-all}"
case "$which" in native | windows | all) ;; *)
  echo "usage: package.sh [native|windows|all]" >&2; exit 2 ;;
esac

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$which"
mkdir -p "$out"
if [ "$which" != windows ]; then
  cpack -G DEB --config "$native/CPackConfig.cmake" -B "$out"
  if command -v lintian >/dev/null; then lintian --fail-on error "$out"/ondix_*.deb; fi
fi
if [ "$which" != native ]; then
  cpack -G ZIP --config "$windows/CPackConfig.cmake" -B "$out"
fi
rm -rf "$out/_CPack_Packages"
ls -l "$out"
