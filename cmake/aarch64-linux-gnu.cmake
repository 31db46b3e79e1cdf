# Cross-builds Korven for 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5 with a
# 64-bit system) with Debian's g++-aarch64-linux-gnu. GoogleTest and the
# arm64 run-time libraries come from Debian's arm64 packages (multiarch), so
# ctest runs the tests under qemu-user without any sysroot redirection.
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
# Libraries and package files are looked for in the arm64 multiarch
# directories (/usr/lib/aarch64-linux-gnu), not in the host's x86_64 ones.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(KORVEN_QEMU_AARCH64 qemu-aarch64)
if(KORVEN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVEN_QEMU_AARCH64})
endif()
