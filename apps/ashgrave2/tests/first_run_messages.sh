#!/usr/bin/env bash
# What a user sees who starts the program somewhere unusual: without a data folder the program says so
# once, naming the folder it looked for, and ends with code 1 (nothing else: no resource root, no script
# errors); on an option file that sets nothing it says what it looked at and runs on the defaults; what
# is typed on the command line wins over the option file; a value that does not suit its option is
# reported, naming the option, and changes nothing (the second -FrameLimit ends the run); an option
# nothing reads is reported, and a debug flag of the planner is one the program reads.
set -euo pipefail
program=$1
home=$2
rm -rf "$home" && mkdir -p "$home/here"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home
cd "$home/here"

fail() {
  echo "$1" >&2
  cat "$home/stderr" >&2
  exit 1
}
expect() {
  grep -qF -- "$1" "$home/stderr" || fail "missing from the output: $1"
}

status=0
"$program" -FrameLimit=abc -FrameLimit=5 2>"$home/stderr" || status=$?
[ "$status" -eq 1 ] || fail "without a data folder the program ended with code $status, not 1"
expect "there is no data folder '$home/here/data'; the game cannot start without it"
expect "'FrameLimit' in the command line: 'abc' is not a whole number; the option keeps its value"
[ "$(wc -l <"$home/stderr")" -eq 2 ] || fail "more was said than the missing data folder and the bad value"

mkdir data
printf '\x01\x02garbage\n' >data/game.erg
"$program" -FrameLimit=5 -Bogus=1 -FrameLimit= '-Level="docks' '-Debug Engine\Show FPS=7' -HRes=-1 \
  '-Planner Flags\draw plan node graph=1' 2>"$home/stderr"
expect "the option file '$home/here/data/game.erg' sets no option; running on the default options"
expect "the command-line option '-Bogus' is not one this program reads"
expect "'FrameLimit' in the command line: there is no value after '='"
expect "'Level' in the command line: the text '\\\"docks' has no closing double quote"
expect "Show FPS' in the command line: 7 is out of the option's range 0 to 1"
expect "'HRes' in the command line: -1 is out of the option's range 1 to"
! grep -qF "Planner Flags" "$home/stderr" || fail "the planner's flag was refused"

# Without the command line winning, this would run for minutes and the test would time out.
printf 'FrameLimit=100000000\nFrameLimit=-5\n' >data/game.erg
"$program" -FrameLimit=5 2>"$home/stderr"
expect "'FrameLimit' in line 2 of the option file '$home/here/data/game.erg': -5 is out of the option's range 0 to"

# The frame-rate flag typed on the command line holds against the option file's NoFPS, and is not
# written back changed.
printf 'NoFPS=0\n' >data/game.erg
rm -f "$home/config/Ashgrave 2/settings.reg"
"$program" -FrameLimit=3 '-Debug Engine\Show FPS=0' 2>"$home/stderr"
[ -f "$home/config/Ashgrave 2/settings.reg" ] || fail "the settings were not saved"
! grep -qF '"Debug Engine\\Show FPS"=dword:00000001' "$home/config/Ashgrave 2/settings.reg" ||
  fail "the frame-rate flag typed as 0 was switched on and saved"
