#!/usr/bin/env bash
# Cross-builds the CRC-32 and read-ahead tests for aarch64 and runs them under
# qemu-user, so that the ARMv8 CRC32 kernel is checked on an x86-64 host.
# Needs Debian's g++-aarch64-linux-gnu, qemu-user and googletest (sources).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-aarch64
gtest=/usr/src/googletest/googletest
# The generated headers come from a native configure.
cmake -S . -B build >/dev/null
mkdir -p "$out/obj"
flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
       -Wno-restrict -Werror -I. -Ibuild/generated -I"$gtest/include")
library=$(sed -n '/^set(KORVEN_\(CONFIG\|DOS\|DRIVER\|LOG\|STORE\|TICKET\)_SOURCES$/,/^)/p' sources.cmake | grep '\.cc$' | tr -d ' ')
for source in $library dos/testing.cc dos/read_ahead_test.cc ticket/crc32_test.cc; do
  echo "$source"
done | xargs -P "$(( $(nproc) < 8 ? $(nproc) : 8 ))" -I{} sh -c \
  'aarch64-linux-gnu-g++ "$@" -c {} -o '"$out"'/obj/$(echo {} | tr / _).o' _ "${flags[@]}"
for part in gtest-all gtest_main; do
  aarch64-linux-gnu-g++ -std=c++20 -O2 -I"$gtest/include" -I"$gtest" \
    -c "$gtest/src/$part.cc" -o "$out/obj/$part.o"
done
aarch64-linux-gnu-g++ -static -pthread "$out"/obj/*.o -o "$out/crc_tests" 2>/dev/null
qemu-aarch64 -cpu max "$out/crc_tests"
