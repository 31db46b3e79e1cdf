# Cross-builds Korven for 64-bit Windows with Debian's mingw-w64, in its POSIX
# threads flavour (std::thread and std::atomic waits need it). Everything is
# linked statically, so korven.exe runs without any DLL beside it:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVEN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVEN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVEN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVEN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVEN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs and the programs the tests start run under wine.
find_program(KORVEN_WINE NAMES wine64 wine)
if(KORVEN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVEN_WINE})
endif()
