#!/usr/bin/env bash
# Installs what building Korven needs, when it is missing (Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
want_command cmake cmake
want_command g++ g++
want_command make make
want_file /usr/include/gtest/gtest.h libgtest-dev
want_file /usr/include/gmock/gmock.h libgmock-dev
want_file /usr/include/zlib.h zlib1g-dev
if [ "${KORVEN_FUZZ:-}" = 1 ]; then
  want_command clang++ clang
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
    missing+=(libclang-rt-dev)
fi
if [ "${KORVEN_BENCHMARKS:-}" = 1 ]; then
  want_file /usr/include/benchmark/benchmark.h libbenchmark-dev
fi
install_missing
