#!/usr/bin/env bash
# Cross-builds korven.exe with mingw-w64, runs it once under wine on a fresh
# copy of the bundled demo node, and shows the log and the node's tree
# afterwards, as scripts/demo.sh does on Linux. Can be run again and again;
# wine gets a prefix of its own under build-win/, booted once, with no display.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-report.sh

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(mingw-w64)
[ -f /usr/x86_64-w64-mingw32/include/zlib.h ] || need+=(libz-mingw-w64-dev)
command -v wine >/dev/null || need+=(wine wine64)
scripts/apt-install.sh ${need[@]+"${need[@]}"}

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
rm -rf "$node"
cp -r demo/node "$node"
cp build-win/korven.exe "$node/korven.exe"
# The node's paths as Windows sees them (wine's drive Z: is "/").
win_node=$(winepath -w "$node")
sed -e "s|@NODE@|$(printf '%s' "$win_node" | sed 's/[\\&|]/\\&/g')|g" \
  demo/KORVEN.CTL.in > "$node/KORVEN.CTL"

node_before "$node"
echo
echo "== running $win_node\\korven.exe under wine"
set +e
(cd "$node" && wine "$node/korven.exe")
code=$?
set -e
echo "(exit code $code)"
node_after "$node" CP866 " (through cmd.exe)"
