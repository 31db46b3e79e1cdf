#!/usr/bin/env bash
# Installs the Debian packages named, with apt-get (through sudo unless run
# as root); nothing at all when none is named.
set -euo pipefail
[ $# -gt 0 ] || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "$@"
