#!/usr/bin/env bash
# Builds Korven, runs it once on a fresh copy of the bundled demo node, and
# shows the log and the node's tree afterwards. Can be run again and again.
# Usage: scripts/demo.sh [PROGRAM]   runs PROGRAM (a korven already built,
# say a cross-built one), on a node beside it, in place of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/node-report.sh
program=${1:-}
if [ -z "$program" ]; then
  scripts/setup.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target korven >/dev/null
  program=build/korven
fi

node="$(realpath "$(dirname "$program")")/demo-node"
copy_demo_node "$node" "$program"

node_before "$node"
echo
echo "== running $node/korven"
set +e
"$node/korven"
code=$?
set -e
echo "(exit code $code)"
node_after "$node" -
