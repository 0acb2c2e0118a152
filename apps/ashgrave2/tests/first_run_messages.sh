#!/usr/bin/env bash
# What a user sees who starts the program somewhere unusual: without a data folder, or on an option
# file that sets nothing, the program says what it looked for and runs on the defaults; what is typed
# on the command line wins over the option file; a value that is not a number is reported and changes
# nothing (the second -FrameLimit ends the run); an option nothing reads is reported.
set -euo pipefail
program=$1
home=$2
rm -rf "$home" && mkdir -p "$home/here"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home
cd "$home/here"

expect() {
  if ! grep -qF -- "$1" "$home/stderr"; then
    echo "missing from the output: $1" >&2
    cat "$home/stderr" >&2
    exit 1
  fi
}

"$program" -FrameLimit=abc -FrameLimit=5 -Bogus=1 2>"$home/stderr"
expect "there is no data folder '$home/here/data'; running on the default options"
expect "'FrameLimit' in the command line: 'abc' is not a whole number; the option keeps its value"
expect "the command-line option '-Bogus' is not one this program reads"

mkdir data
printf '\x01\x02garbage\n' >data/game.erg
"$program" -FrameLimit=5 2>"$home/stderr"
expect "the option file '$home/here/data/game.erg' sets no option; running on the default options"

# Without the command line winning, this would run for minutes and the test would time out.
printf 'FrameLimit=100000000\nFrameLimit=-5\n' >data/game.erg
"$program" -FrameLimit=5 2>"$home/stderr"
expect "'FrameLimit' in line 2 of the option file '$home/here/data/game.erg': -5 is out of the option's range 0 to"
