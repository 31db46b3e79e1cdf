#!/usr/bin/env bash
# Builds the Debian package of Korven from this tree and checks it with
# lintian, failing on any error or warning. The build runs in a copy of the
# tree under a temporary directory, so nothing is written beside the tree.
# Usage: scripts/package.sh [OUTPUT-DIRECTORY]   (default: build-deb)
# DEB_BUILD_OPTIONS=nocheck skips the tests, and GoogleTest with them.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
need=()
command -v dpkg-buildpackage >/dev/null || need+=(dpkg-dev)
command -v dh >/dev/null || need+=(debhelper)
command -v fakeroot >/dev/null || need+=(fakeroot)
command -v lintian >/dev/null || need+=(lintian)
command -v g++ >/dev/null || need+=(build-essential)
if [ ${#need[@]} -gt 0 ]; then
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${need[@]}"
fi
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  $sudo apt-get update -q
  $sudo apt-get build-dep -y -q ./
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
(cd "$work/korven" && dpkg-buildpackage -us -uc -b)

mkdir -p "$out"
rm -f "$out"/korven_* "$out"/korven-dbgsym_*
cp "$work"/korven_* "$work"/korven-dbgsym_* "$out"/
lintian --fail-on error,warning "$out"/korven_*.changes
echo "== packages in $out:"
ls "$out"/*.deb
