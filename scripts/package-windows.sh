#!/usr/bin/env bash
# Builds the Windows package of Korven: a zip with korven.exe (cross-built
# with mingw-w64), a commented KORVEN.CTL for Windows paths and a short
# README.TXT, both text files with CR LF line ends, as Windows editors
# expect. Then checks what the zip holds. Installs mingw-w64, zip and unzip
# with apt-get when they are missing.
# Usage: scripts/package-windows.sh [OUTPUT-DIRECTORY]   (default: build-win-zip)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-win-zip}")

. scripts/common.sh
want_command cmake cmake
want_command make make
want_mingw
want_command zip zip
want_command unzip unzip
install_missing

version=$(sed -n 's/^project(korven VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
build="$out/build"
cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target korven >/dev/null

stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage"
cp "$build/korven.exe" "$stage/korven.exe"
for text in KORVEN.CTL README.TXT; do
  sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' "windows/$text.in" > "$stage/$text"
done
zip_file="$out/korven-$version-win64.zip"
rm -f "$zip_file"
# -X: no Unix owners or extra times, which Windows has no use for.
(cd "$stage" && zip -q -X "$zip_file" korven.exe KORVEN.CTL README.TXT)

fail() { echo "package-windows.sh: $*" >&2; exit 1; }
check="$out/check"
rm -rf "$check"
mkdir -p "$check"
unzip -q "$zip_file" -d "$check"
[ "$(cd "$check" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')" = \
  "KORVEN.CTL README.TXT korven.exe " ] || fail "the zip holds $(ls -A "$check")"
cmp -s "$check/korven.exe" "$build/korven.exe" || fail "korven.exe in the zip is not the build's"
[ "$(head -c 2 "$check/korven.exe")" = MZ ] || fail "korven.exe is no Windows program"
for text in KORVEN.CTL README.TXT; do
  file="$check/$text"
  [ -s "$file" ] || fail "$text is empty"
  # Every line ends with CR LF: no LF without its CR, no CR without its LF.
  [ "$(tr -cd '\n' < "$file" | wc -c)" = "$(grep -c $'\r$' "$file")" ] ||
    fail "$text has a line without CR LF"
  [ "$(tr -cd '\r' < "$file" | wc -c)" = "$(tr -cd '\n' < "$file" | wc -c)" ] ||
    fail "$text has a CR of its own"
  ! grep -q '@VERSION@' "$file" || fail "$text lacks the version"
done
grep -q $'^FilesPath *C:\\\\' "$check/KORVEN.CTL" || fail "KORVEN.CTL has no Windows inbound"
grep -qF 'exec "C:\\FTN\\KORVEN\\korven.exe" *' "$check/README.TXT" ||
  fail "README.TXT lacks binkd's exec line"
rm -rf "$stage" "$check"
echo "== the Windows package: $zip_file"
unzip -l "$zip_file"
