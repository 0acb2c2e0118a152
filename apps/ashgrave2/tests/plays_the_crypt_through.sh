#!/usr/bin/env bash
# The play-through of the test crypt (PlaysTheCryptThrough.cpp) in a home of its own, from the project's
# folder, on the bundled data: its steps and checks go to the standard error, which is shown when it fails.
set -euo pipefail
program=$1
home=$2
rm -rf "$home" && mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home
status=0
"$program" 2>"$home/stderr" || status=$?
cat "$home/stderr" >&2
exit "$status"
