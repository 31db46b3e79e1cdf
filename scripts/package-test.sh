#!/usr/bin/env bash
# CI: builds the Debian package, installs it on this machine beside Debian's
# binkd in both orders (korven first, then binkd first, purging everything
# in between), and checks after each that both work: the ftn user is the one
# binkd's package makes, binkd reads its configuration and writes its log and
# outbound, and korven.service handles a one-ticket node under the packaged
# configuration, with the control file and the log in their modes. Where
# binkd cannot be installed, korven is tested alone and the test says so;
# where binkd was installed before the test, only the order binkd first is
# tested and binkd is left installed. Everything else the test adds (the
# packages, the ftn user, the spool, the test area) is removed again, also
# when it fails, so the machine can be used again. Runs as root.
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
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'; }
if installed korven; then
  echo "package-test.sh: korven is installed on this machine; the test would purge it" >&2
  exit 1
fi

scripts/package.sh "$out" "$arch"
deb=$(ls "$out"/korven_*_"$arch".deb)
version=$(dpkg-deb -f "$deb" Version)
export DEBIAN_FRONTEND=noninteractive

inbound=/var/spool/ftn/inb
area_dir=/var/spool/ftn/fileecho/KORVENTEST
log=/var/log/korven/KORVEN.LOG
ctl=/etc/korven/KORVEN.CTL
had_binkd=no; installed binkd && had_binkd=yes
had_user=no; getent passwd ftn >/dev/null && had_user=yes
had_group=no; getent group ftn >/dev/null && had_group=yes
# binkd's package makes ftn with uid and gid 64000; korven's must as well
# when it comes first, unless the numbers are taken.
want_ids=no
if [ "$had_user" = no ] && [ "$had_group" = no ] && ! getent passwd 64000 >/dev/null &&
  ! getent group 64000 >/dev/null; then
  want_ids=yes
fi
# The spool directories the packages make when they are missing, deepest
# first; those not here before the test go again after each order.
made_dirs=()
for dir in /var/spool/ftn/fileecho /var/spool/ftn/inb /var/spool/ftn/outb /var/spool/ftn \
  /run/ftn; do
  [ -e "$dir" ] || made_dirs+=("$dir")
done
[ ! -e "$area_dir" ] || { echo "package-test.sh: $area_dir exists already" >&2; exit 1; }

# Back to the machine as it was before the test.
restore() {
  installed korven && apt-get purge -y -q korven >/dev/null
  [ "$had_binkd" = yes ] || ! installed binkd || apt-get purge -y -q binkd >/dev/null
  rm -f "$inbound/KTEST001.TIC" "$inbound/KTEST001.TI!" "$inbound/ktest.txt"
  rm -rf "$area_dir"
  for dir in "${made_dirs[@]}"; do rm -rf "$dir"; done
  [ "$had_user" = yes ] || ! getent passwd ftn >/dev/null || userdel ftn
  [ "$had_group" = yes ] || ! getent group ftn >/dev/null || groupdel ftn
}
trap 'set +e; restore' EXIT
fail() { echo "package-test.sh: $*" >&2; exit 1; }
# The octal mode, owner and group of a path, as "0640 root:ftn".
mode_of() { stat -c '%#a %U:%G' "$1"; }

binkd_available=yes
install_package() {
  echo "== install $1"
  if [ "$1" = binkd ]; then
    [ "$had_binkd" = no ] || return 0
    apt-get install -y -q binkd || { apt-get update -q && apt-get install -y -q binkd; }
  else
    apt-get install -y -q "./$deb"
  fi
}

check_ftn_user() {
  local uid gid home shell gecos
  if [ "$had_user" = yes ]; then
    echo "package-test.sh: the ftn user was here before the test: not checked"
    return 0
  fi
  IFS=: read -r _ _ uid gid gecos home shell < <(getent passwd ftn) || fail "no ftn user"
  [ "$home" = /var/spool/ftn ] || fail "ftn's home is $home"
  [ "$shell" = /bin/bash ] || fail "ftn's shell is $shell"
  [ "${gecos%%,*}" = Fidonet ] || fail "ftn's full name is $gecos"
  [ "$(getent group "$gid" | cut -d: -f1)" = ftn ] || fail "ftn's group is gid $gid"
  [ "$(id -Gn ftn)" = ftn ] || fail "ftn belongs to the groups $(id -Gn ftn)"
  [ "$(getent shadow ftn | cut -d: -f2)" != "" ] || fail "ftn has an empty password"
  if [ "$want_ids" = yes ]; then
    [ "$uid:$gid" = 64000:64000 ] || fail "ftn is uid $uid, gid $gid, not binkd's 64000"
  fi
}

check_binkd() {
  echo "== binkd as ftn: its configuration, log and outbound"
  [ "$(mode_of /etc/binkd/binkd.inc)" = "0600 ftn:ftn" ] ||
    fail "/etc/binkd/binkd.inc is $(mode_of /etc/binkd/binkd.inc)"
  # -d reads the whole configuration, binkd.inc included, and exits 0.
  runuser -u ftn -- /usr/sbin/binkd -d /etc/binkd/binkd.cfg >/dev/null ||
    fail "binkd cannot read its configuration"
  # -n starts, logs that it leaves at once, and exits 1.
  runuser -u ftn -- /usr/sbin/binkd -n /etc/binkd/binkd.cfg >/dev/null 2>&1 || true
  grep -q "Exit on option '-n'" /var/log/binkd/binkd || fail "binkd cannot write its log"
  runuser -u ftn -- sh -c ': > /var/spool/ftn/outb/korven.tst && rm /var/spool/ftn/outb/korven.tst' ||
    fail "binkd cannot write its outbound"
  runuser -u ftn -- sh -c ': > /var/spool/ftn/inb/korven.tst && rm /var/spool/ftn/inb/korven.tst' ||
    fail "binkd cannot write its inbound"
}

check_korven() {
  [ "$(korven --version)" = "korven $version" ] || fail "korven --version says $(korven --version)"
  dpkg-query -W -f='${Conffiles}\n' korven | grep -q "^ $ctl " || fail "$ctl is no conffile"
  # It holds the links' passwords: the service's user reads it, only root writes it.
  [ "$(mode_of "$ctl")" = "0640 root:ftn" ] || fail "$ctl is $(mode_of "$ctl")"
  man -w korven >/dev/null || fail "no man page"
  [ "$(mode_of /var/log/korven)" = "0750 ftn:ftn" ] ||
    fail "/var/log/korven is $(mode_of /var/log/korven)"
  [ "$(mode_of /var/lib/korven)" = "0750 ftn:ftn" ] ||
    fail "/var/lib/korven is $(mode_of /var/lib/korven)"
  if command -v logrotate >/dev/null; then
    logrotate --debug /etc/logrotate.d/korven >/dev/null 2>&1 || fail "logrotate rejects its file"
  fi
  units=$(dpkg -L korven | grep -E '/korven\.(service|timer|path)$')
  if command -v systemd-analyze >/dev/null; then
    # shellcheck disable=SC2086
    systemd-analyze verify $units || fail "systemd-analyze rejects the units"
  fi

  echo "== a node with one ticket"
  rm -f "$log"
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
  # The mode logrotate re-creates it with.
  [ "$(mode_of "$log")" = "0640 ftn:ftn" ] || fail "the log is $(mode_of "$log")"
}

check_purged() {
  echo "== purge"
  apt-get purge -y -q korven
  for path in /usr/bin/korven /etc/korven /var/log/korven /var/lib/korven $units; do
    [ ! -e "$path" ] || fail "$path is left after the purge"
  done
  ! dpkg-statoverride --list "$ctl" >/dev/null || fail "the override of $ctl is left"
}

# Installs the packages in the order given and checks that both work.
test_order() {
  echo "=== order: $*"
  local package
  for package in "$@"; do
    if [ "$package" = korven ]; then
      install_package korven
    elif ! install_package binkd; then
      binkd_available=no
      return 0
    fi
  done
  check_ftn_user
  check_binkd
  check_korven
  check_purged
  restore
}

if [ "$had_binkd" = no ]; then
  test_order korven binkd
  [ "$binkd_available" = yes ] && test_order binkd korven
else
  echo "package-test.sh: binkd was installed before the test: only the order binkd first"
  test_order binkd korven
fi
if [ "$binkd_available" = no ]; then
  restore
  echo "package-test.sh: binkd cannot be installed here: korven is tested without it"
  install_package korven
  check_ftn_user
  check_korven
  check_purged
fi
echo "package-test.sh: all checks passed"
