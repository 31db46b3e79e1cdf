#!/usr/bin/env bash
# CI: builds the Debian package, installs it on this machine, runs
# korven.service once on a one-ticket node under the packaged configuration,
# checks what it did, and purges the package. Everything the test adds (the
# package, the ftn user, the spool, the test area) is removed again, also when
# it fails, so the machine can be used again. Runs as root.
# Usage: scripts/package-test.sh [ARCHITECTURE]   (default: this machine's)
# A package for another architecture is cross-built and installed by
# multiarch; its korven then runs under qemu-user (binfmt_misc, as
# scripts/aarch64-test.sh sets up for arm64).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-$(dpkg --print-architecture)}
out=build-deb
[ "$arch" = "$(dpkg --print-architecture)" ] || out=build-deb-$arch
[ "$(id -u)" -eq 0 ] || { echo "package-test.sh: must run as root" >&2; exit 1; }
if dpkg-query -W -f='${Status}' korven 2>/dev/null | grep -q ' installed$'; then
  echo "package-test.sh: korven is installed on this machine; the test would purge it" >&2
  exit 1
fi

scripts/package.sh "$out" "$arch"
deb=$(ls "$out"/korven_*_"$arch".deb)
version=$(dpkg-deb -f "$deb" Version)

inbound=/var/spool/ftn/inb
area_dir=/var/spool/ftn/fileecho/KORVENTEST
log=/var/log/korven/KORVEN.LOG
had_user=no; getent passwd ftn >/dev/null && had_user=yes
had_group=no; getent group ftn >/dev/null && had_group=yes
# The spool directories the package makes when they are missing, deepest
# first; those not here before the test go again after it.
made_dirs=()
for dir in /var/spool/ftn/fileecho /var/spool/ftn/inb /var/spool/ftn; do
  [ -e "$dir" ] || made_dirs+=("$dir")
done
[ ! -e "$area_dir" ] || { echo "package-test.sh: $area_dir exists already" >&2; exit 1; }

cleanup() {
  set +e
  export DEBIAN_FRONTEND=noninteractive
  dpkg-query -W korven >/dev/null 2>&1 && apt-get purge -y -q korven >/dev/null
  rm -f "$inbound/KTEST001.TIC" "$inbound/KTEST001.TI!" "$inbound/ktest.txt"
  rm -rf "$area_dir"
  for dir in "${made_dirs[@]}"; do rm -rf "$dir"; done
  [ "$had_user" = yes ] || deluser --quiet --system ftn >/dev/null 2>&1
  [ "$had_group" = yes ] || ! getent group ftn >/dev/null || delgroup --quiet ftn >/dev/null
}
trap cleanup EXIT
fail() { echo "package-test.sh: $*" >&2; exit 1; }

echo "== install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$deb"
[ "$(korven --version)" = "korven $version" ] || fail "korven --version says $(korven --version)"
dpkg-query -W -f='${Conffiles}\n' korven | grep -q '^ /etc/korven/KORVEN.CTL ' ||
  fail "/etc/korven/KORVEN.CTL is no conffile"
man -w korven >/dev/null || fail "no man page"
[ "$(stat -c %U /var/log/korven)" = ftn ] || fail "/var/log/korven does not belong to ftn"
if command -v logrotate >/dev/null; then
  logrotate --debug /etc/logrotate.d/korven >/dev/null 2>&1 || fail "logrotate rejects its file"
fi
units=$(dpkg -L korven | grep -E '/korven\.(service|timer|path)$')
if command -v systemd-analyze >/dev/null; then
  # shellcheck disable=SC2086
  systemd-analyze verify $units || fail "systemd-analyze rejects the units"
fi

echo "== a node with one ticket"
printf 'Korven package test file.\r\n' > "$inbound/ktest.txt"
printf '%s\r\n' "Area KORVENTEST" "Areadesc Package test area" "Origin 2:5020/1" \
  "From 2:5020/10" "File KTEST.TXT" "Desc Package test file" "Crc ABB02BA8" "Size 27" \
  > "$inbound/KTEST001.TIC"
chown ftn:ftn "$inbound/ktest.txt" "$inbound/KTEST001.TIC"

service=$(echo "$units" | grep 'korven\.service$')
if [ -d /run/systemd/system ]; then
  echo "== systemctl start korven.service"
  systemctl daemon-reload
  systemctl start korven.service || fail "korven.service failed"
else
  # No systemd here: the unit's command line, as the unit's user.
  command_line=$(sed -n 's/^ExecStart=//p' "$service")
  user=$(sed -n 's/^User=//p' "$service")
  echo "== runuser -u $user -- $command_line"
  # shellcheck disable=SC2086
  runuser -u "$user" -- $command_line || fail "the run ended with status $?"
fi

echo "== what it did"
cat "$log"
[ "$(cat "$area_dir/ktest.txt" 2>/dev/null || cat "$area_dir/KTEST.TXT")" = \
  "$(printf 'Korven package test file.\r')" ] || fail "the file was not stored"
grep -q "^KTEST.TXT Package test file" "$area_dir/FILES.BBS" || fail "FILES.BBS lacks the file"
[ ! -e "$inbound/KTEST001.TIC" ] || fail "the ticket is still in the inbound"
grep -q "Moving file KTEST.TXT to fileecho KORVENTEST" "$log" || fail "the log lacks the move"
[ "$(stat -c %U "$log")" = ftn ] || fail "the log does not belong to ftn"

echo "== purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q korven
for path in /usr/bin/korven /etc/korven /var/log/korven $units; do
  [ ! -e "$path" ] || fail "$path is left after the purge"
done
echo "package-test.sh: all checks passed"
