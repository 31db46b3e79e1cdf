#!/usr/bin/env bash
# Builds the Debian package of Korven from this tree and checks it with
# lintian, failing on any error or warning. The build runs in a copy of the
# tree under a temporary directory, so nothing is written beside the tree.
# Usage: scripts/package.sh [OUTPUT-DIRECTORY [ARCHITECTURE]]
#   (default: build-deb, and this machine's architecture)
# DEB_BUILD_OPTIONS=nocheck skips the tests, and GoogleTest with them.
# Another architecture, as arm64 for a Raspberry Pi, is cross-built the
# Debian way (dpkg-buildpackage -a, profiles cross and nocheck), without the
# tests: scripts/aarch64-test.sh runs those under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")
build_arch=$(dpkg --print-architecture)
host_arch=${2:-$build_arch}
# Each tool spells the host architecture and the build profiles its own way.
cross=() cross_check=() cross_apt=()
if [ "$host_arch" != "$build_arch" ]; then
  cross=(--host-arch="$host_arch" --build-profiles=cross,nocheck)
  cross_check=(-a "$host_arch" -P cross,nocheck)
  cross_apt=(--host-architecture="$host_arch" --build-profiles=cross,nocheck)
  export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck"
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
. scripts/common.sh
want_command dpkg-buildpackage dpkg-dev
want_command dh debhelper
want_command fakeroot fakeroot
want_command lintian lintian
want_command g++ build-essential
if [ ${#cross[@]} -gt 0 ]; then
  dpkg --print-foreign-architectures | grep -qx "$host_arch" ||
    $sudo dpkg --add-architecture "$host_arch"
  want_package "crossbuild-essential-$host_arch"
fi
install_missing
if ! dpkg-checkbuilddeps "${cross_check[@]}" >/dev/null 2>&1; then
  $sudo apt-get update -q
  $sudo apt-get build-dep -y -q "${cross_apt[@]}" ./
fi

# The version is written once, in CMakeLists.txt; the package's must match.
version=$(sed -n 's/^project(korven VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
package_version=$(dpkg-parsechangelog -S Version)
if [ "$package_version" != "$version" ]; then
  echo "package.sh: debian/changelog says $package_version, CMakeLists.txt $version" >&2
  exit 1
fi

# The machine is shared: at most eight jobs for the build and its tests.
case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) ;;
  *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=8" ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/korven"
tar -c --exclude='./build*' --exclude='./obj-*' --exclude=./.git . | tar -x -C "$work/korven"
(cd "$work/korven" && dpkg-buildpackage -us -uc -b "${cross[@]}")

mkdir -p "$out"
rm -f "$out"/korven_* "$out"/korven-dbgsym_*
cp "$work"/korven_* "$work"/korven-dbgsym_* "$out"/
lintian --fail-on error,warning "$out"/korven_*.changes
echo "== packages in $out:"
ls "$out"/*.deb
