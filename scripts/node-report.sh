# What the demo scripts show of a demo node: its tree before a run, and the
# log, the commands' output, the tree and the lists after it. Sourced by
# scripts/demo.sh and scripts/windows-demo.sh.

# node_before NODE
node_before() {
  echo "== the node before the run"
  (cd "$1" && find in files -print | sort)
}

# node_after NODE LOG_CHARSET [NOTE]: the log is shown from LOG_CHARSET
# (the host's own for "-"), the [Processes] output under a heading that ends
# with NOTE.
node_after() {
  local node=$1 charset=$2 note=${3:-}
  echo
  echo "== KORVEN.LOG"
  if [ "$charset" = - ]; then
    cat "$node/KORVEN.LOG"
  else
    iconv -f "$charset" -t UTF-8 "$node/KORVEN.LOG" 2>/dev/null || cat "$node/KORVEN.LOG"
  fi
  if [ -f "$node/commands.txt" ]; then
    echo
    echo "== what the [Processes] commands wrote$note"
    cat "$node/commands.txt"
  fi
  echo
  echo "== the node after the run"
  (cd "$node" && find in files -print | sort)
  for list in "$node"/files/*/FILES.BBS; do
    echo
    echo "== ${list#$node/}"
    iconv -f CP866 -t UTF-8 "$list" 2>/dev/null || cat "$list"
  done
}
