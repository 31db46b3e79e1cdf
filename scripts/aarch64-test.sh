#!/usr/bin/env bash
# CI: cross-builds Korven for aarch64 Linux (a Raspberry Pi with a 64-bit
# system) with Debian's g++-aarch64-linux-gnu, runs the whole test suite under
# qemu-user, checks that the CRC-32 takes the ARMv8 CRC32 instructions, and
# runs the demo with the cross-built korven. Installs what it needs, the arm64
# libraries by multiarch. Runs as root or with sudo.
#
# The tests that start korven, and the demo, run arm64 programs as any other:
# the kernel hands them to qemu through binfmt_misc. The script registers
# qemu-aarch64 there when it is not registered yet (as qemu-user-binfmt does
# on a machine with systemd); where that is refused, as in an unprivileged
# container, it stops and says so: register qemu-aarch64 on the host first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
out=build-aarch64
jobs=$(nproc)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive

echo "== install the cross compiler, qemu-user and the arm64 libraries"
dpkg --print-foreign-architectures | grep -qx arm64 || $sudo dpkg --add-architecture arm64
for package in cmake make g++-aarch64-linux-gnu qemu-user qemu-user-binfmt \
               libc6:arm64 libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64 zlib1g-dev:arm64; do
  want_package "$package"
done
install_missing

echo "== let the kernel run arm64 programs under qemu-aarch64 (binfmt_misc)"
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/qemu-aarch64" ]; then
  [ -e "$binfmt/register" ] ||
    $sudo mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
  [ ! -e "$binfmt/register" ] ||
    $sudo sh -c "cat /usr/lib/binfmt.d/qemu-aarch64.conf > $binfmt/register" 2>/dev/null ||
    true
fi
if ! grep -qx enabled "$binfmt/qemu-aarch64" 2>/dev/null ||
   ! grep -qx enabled "$binfmt/status" 2>/dev/null; then
  echo "aarch64-test.sh: this machine cannot register qemu-aarch64 in binfmt_misc; the tests" >&2
  echo "that start korven need it. Register it on the host (Debian: install qemu-user-binfmt" >&2
  echo "there) or give the container the right to mount binfmt_misc." >&2
  exit 1
fi

echo "== cross-build"
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEN_WERROR=ON
cmake --build "$out" -j"$jobs"
file_type=$(od -A n -t x1 -j 18 -N 2 "$out/korven" | tr -d ' ')
[ "$file_type" = b700 ] || { echo "aarch64-test.sh: $out/korven is no arm64 program" >&2; exit 1; }
"$out/korven" --version

echo "== the whole test suite under qemu-user"
ctest --test-dir "$out" --output-on-failure -j"$jobs"

echo "== korven folds the CRC-32 with the ARMv8 CRC32 instructions"
node=$(mktemp -d)
trap 'rm -rf "$node"' EXIT
copy_demo_node "$node" "$out/korven"
(cd "$node" && qemu-aarch64 -d in_asm -D "$node/translated.txt" ./korven >/dev/null)
grep -q 'crc32x' "$node/translated.txt" ||
  { echo "aarch64-test.sh: the run never took the ARMv8 CRC-32 kernel" >&2; exit 1; }
echo "crc32x instructions ran"

echo "== the demo with the cross-built korven"
scripts/demo.sh "$out/korven"
