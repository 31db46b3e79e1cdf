#!/usr/bin/env bash
# The README's binkd recipe on loopback: a hub sends a ticket in one session
# and its file in the next; Korven, started by the receiving binkd's exec
# line after each session, stores the file after the second one. The exec
# line is the README's, which the man page must give alike; the README's
# Windows line must read, as binkd reads it, as the path it shows.
# usage: scripts/binkd-test.sh path/to/korven
# Exits 77 (skipped) when binkd is not installed.
set -euo pipefail
korven=$(realpath "$1")
source_dir=$(dirname "$0")/..
binkd=$(command -v binkd || true)
[ -x "$binkd" ] || binkd=/usr/sbin/binkd
if [ ! -x "$binkd" ]; then
  echo "binkd-test: skipped: binkd is not installed (apt-get install binkd)"
  exit 77
fi

recipe=$(grep -m1 '^exec "/usr/bin/korven"' "$source_dir/README.md" || true)
[ -n "$recipe" ] || { echo "binkd-test: FAILED: the README has no exec line"; exit 1; }
grep -qxF "$recipe" "$source_dir/doc/korven.1.in" ||
  { echo "binkd-test: FAILED: the man page lacks the README's line: $recipe"; exit 1; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  local status=$?
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# A port on loopback for this run's server (binkd says so in its log if it
# is taken, and the sessions then fail loudly).
port=$(shuf -i 20000-60999 -n 1)

node="$work/node"     # 2:5020/999, runs Korven
hub="$work/hub"       # 2:5020/10, sends the files
mkdir -p "$node/inb" "$node/fileecho" "$node/outb" "$hub/inb" "$hub/outb" "$hub/send"
cp "$korven" "$node/korven"
cat > "$node/KORVEN.CTL" <<CTL
[Paths]
LogPath   $node
FilesPath $node/inb
EchosPath $node/fileecho
CTL

# The recipe, with this build's korven.
node_exec=${recipe/\/usr\/bin\/korven/$node\/korven}
cat > "$node/binkd.cfg" <<CFG
domain fidonet $node/outb 2
address 2:5020/999@fidonet
sysname "Korven test node"
sysop "Test Sysop"
location "Loopback"
nodeinfo 115200,TCP,BINKP
iport $port
inbound $node/inb
inbound-nonsecure $node/inb
temp-inbound $node/inb
log $node/binkd.log
loglevel 4
pid-file $node/binkd.pid
$node_exec
node 2:5020/10@fidonet - SECRET
CFG

cat > "$hub/binkd.cfg" <<CFG
domain fidonet $hub/outb 2
address 2:5020/10@fidonet
sysname "Korven test hub"
sysop "Test Sysop"
location "Loopback"
nodeinfo 115200,TCP,BINKP
oport $port
inbound $hub/inb
log $hub/binkd.log
loglevel 4
pid-file $hub/binkd.pid
node 2:5020/999@fidonet 127.0.0.1:$port SECRET
CFG

printf 'Weekly nodelist difference\n' > "$hub/send/nodediff.z45"
# gzip ends its output with the CRC-32 of the data, least significant byte first.
crc=$(gzip -c "$hub/send/nodediff.z45" | tail -c 8 | head -c 4 | od -An -tx1 |
  awk '{ printf "%s%s%s%s\n", toupper($4), toupper($3), toupper($2), toupper($1) }')
size=$(stat -c %s "$hub/send/nodediff.z45")
printf 'Area NODEDIFF\nOrigin 2:5020/1\nFrom 2:5020/10\nTo 2:5020/999\nFile nodediff.z45\nDesc Nodelist difference\nCrc %s\nSize %s\nPath 2:5020/10 1766000000\nSeenby 2:5020/999\nPw SECRET\n' \
  "$crc" "$size" > "$hub/send/nd000001.tic"

fail() {
  echo "binkd-test: FAILED: $*"
  echo "== node binkd log"; cat "$node/binkd.log" || true
  echo "== KORVEN.LOG"; cat "$node/KORVEN.LOG" || true
  exit 1
}

# The README's Windows line: binkd takes a backslash inside quotes as an
# escape, so the README doubles each one; binkd's dump of its configuration
# shows the path it will run.
windows_exec=$(sed -n 's/^ *\(exec "C:.*\)/\1/p' "$source_dir/README.md" | head -n 1)
[ -n "$windows_exec" ] || fail "the README has no Windows exec line"
windows_path=${windows_exec#exec \"}
windows_path=${windows_path%%\"*}
windows_path=${windows_path//\\\\/\\}
{ grep -v '^exec ' "$node/binkd.cfg"; printf '%s\n' "$windows_exec"; } > "$work/windows.cfg"
"$binkd" -d "$work/windows.cfg" > "$work/windows.dump" 2>&1 || true
grep -qF "\"$windows_path\" on \"*\"" "$work/windows.dump" ||
  fail "binkd does not read $windows_exec as $windows_path"

"$binkd" -s "$node/binkd.cfg" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  grep -q "listening\|servmgr" "$node/binkd.log" 2>/dev/null && break
  sleep 0.1
done

# One session that delivers what the hub's flow file lists; waits until the
# node's Korven has run after it.
session() {
  local runs_before
  runs_before=$(grep -c "session terminated" "$node/KORVEN.LOG" 2>/dev/null || true)
  # 2:5020/999 in the hub's outbound: net 5020 = 139c, node 999 = 03e7.
  printf '^%s\n' "$@" > "$hub/outb/139c03e7.flo"
  timeout 60 "$binkd" -p -P 2:5020/999 "$hub/binkd.cfg" >>"$work/client.out" 2>&1 || true
  for _ in $(seq 100); do
    local runs
    runs=$(grep -c "session terminated" "$node/KORVEN.LOG" 2>/dev/null || true)
    [ "${runs:-0}" -gt "${runs_before:-0}" ] && return 0
    sleep 0.1
  done
  echo "binkd-test: Korven did not run after the session"
  cat "$node/binkd.log" "$work/client.out"
  return 1
}

session "$hub/send/nd000001.tic"
[ -f "$node/inb/nd000001.tic" ] || fail "the ticket should wait in the inbound after the first session"
grep -q "Cannot find file NODEDIFF.Z45" "$node/KORVEN.LOG" || fail "Korven did not look for the file"

session "$hub/send/nodediff.z45"
[ -f "$node/fileecho/NODEDIFF/NODEDIFF.Z45" ] || fail "the file was not stored after the second session"
[ ! -e "$node/inb/nd000001.tic" ] || fail "the ticket was not disposed of"
cmp -s "$node/fileecho/NODEDIFF/NODEDIFF.Z45" <(printf 'Weekly nodelist difference\n') ||
  fail "the stored file differs"
echo "binkd-test: passed: ticket in one session, file in the next, stored after the second"
