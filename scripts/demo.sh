#!/usr/bin/env bash
# Builds Korven, runs it once on a fresh copy of the bundled demo node, and
# shows the log and the node's tree afterwards. Can be run again and again.
# Usage: scripts/demo.sh [PROGRAM]   runs PROGRAM (a korven already built,
# say a cross-built one), on a node beside it, in place of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-}
if [ -z "$program" ]; then
  scripts/setup.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target korven >/dev/null
  program=build/korven
fi

node="$(realpath "$(dirname "$program")")/demo-node"
rm -rf "$node"
cp -r demo/node "$node"
cp "$program" "$node/korven"
sed -e "s|@NODE@|$node|g" demo/KORVEN.CTL.in > "$node/KORVEN.CTL"

echo "== the node before the run"
(cd "$node" && find in files -print | sort)
echo
echo "== running $node/korven"
set +e
"$node/korven"
code=$?
set -e
echo "(exit code $code)"
echo
echo "== KORVEN.LOG"
cat "$node/KORVEN.LOG"
if [ -f "$node/commands.txt" ]; then
  echo
  echo "== what the [Processes] commands wrote"
  cat "$node/commands.txt"
fi
echo
echo "== the node after the run"
(cd "$node" && find in files -print | sort)
for list in "$node"/files/*/FILES.BBS; do
  echo
  echo "== ${list#$node/}"
  iconv -f CP866 -t UTF-8 "$list" 2>/dev/null || cat "$list"
done
