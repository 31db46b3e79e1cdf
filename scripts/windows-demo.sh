#!/usr/bin/env bash
# Cross-builds korven.exe with mingw-w64, runs it once under wine on a fresh
# copy of the bundled demo node, and shows the log and the node's tree
# afterwards, as scripts/demo.sh does on Linux. Can be run again and again;
# wine gets a prefix of its own under build-win/, booted once, with no display.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/node-report.sh

want_command cmake cmake
want_command make make
want_mingw
want_wine
install_missing

cmake --no-warn-unused-cli -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-win -j"$(nproc)" --target korven >/dev/null

# No Mono or Gecko install prompt, no window, and one wineserver kept up
# for every run in this prefix.
export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# The server and wine's own services outlive the script: none of them may
# hold on to its output. Starting the server fails when it is up already.
wineserver -p </dev/null >/dev/null 2>&1 || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== booting a fresh wine prefix in $WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
else
  wineboot </dev/null >/dev/null 2>&1
fi

node="$PWD/build-win/demo-node"
# The node's paths as Windows sees them (wine's drive Z: is "/").
win_node=$(winepath -w "$node")
copy_demo_node "$node" build-win/korven.exe "$win_node"

node_before "$node"
echo
echo "== running $win_node\\korven.exe under wine"
set +e
(cd "$node" && wine "$node/korven.exe")
code=$?
set -e
echo "(exit code $code)"
node_after "$node" CP866 " (through cmd.exe)"
