#!/usr/bin/env bash
# A second instance, started while another holds the single-instance lock, ends at once with code 0,
# says that another instance holds the lock (naming the lock file) and writes nothing. The lock is held
# here by flock(1) on the file the game locks.
set -euo pipefail
program=$1
home=$2
rm -rf "$home" && mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home
# Without the guard this would run for minutes and the test would time out.
flock "$home/ZR2MUTEX.lock" "$program" -FrameLimit=1000000 2>"$home/stderr"
if [ -e "$home/config" ]; then
  echo "the second instance wrote its settings" >&2
  exit 1
fi
if ! grep -q "another instance of the game is running (it holds the lock file '$home/ZR2MUTEX.lock')" "$home/stderr"; then
  echo "the second instance did not say why it ended:" >&2
  cat "$home/stderr" >&2
  exit 1
fi
