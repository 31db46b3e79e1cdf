#!/usr/bin/env bash
# Cross-builds Korven and its tests for 64-bit Windows with mingw-w64 and runs
# the whole test suite under wine64: no display, a fresh wine prefix under the
# build directory, booted once, and one wineserver kept for the whole run.
#   scripts/windows-test.sh [build directory, build-win-tests by default]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win-tests}
jobs=${KORVEN_JOBS:-$(nproc)}

. scripts/common.sh
want_mingw
want_wine
install_missing --no-install-recommends

unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$build"
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and asking for them would wait.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A server left by an earlier run of this prefix goes first.
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k || true' EXIT
wine64=/usr/lib/wine/wine64
"$wine64" wineboot -i

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEN_WERROR=ON -DKORVEN_WINE="$wine64"
cmake --build "$build" -j"$jobs"
# A test hung under wine fails alone instead of holding up the run. The
# whole-run fault sweeps take two minutes each there on two cores, and over
# ten minutes on a busy machine, so the limit is generous.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 2400
