#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (30
# seconds unless KORVEN_FUZZ_SECONDS says otherwise), starting from its seed
# corpus under fuzz/corpus/. New inputs and any crash go to build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KORVEN_FUZZ_SECONDS:-30}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target korven_fuzz

mkdir -p build-fuzz/artifacts
for name in control_file ticket files_bbs replaces wildcard command written_ticket zip_diz packet; do
  echo "== fuzz $name for ${seconds}s"
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/${name}-" \
      "$work" "fuzz/corpus/$name"
done
