#!/usr/bin/env bash
# Quitting from the front end's menu on an X11 desktop (run on an X server of its own by
# tests/support/with_xvfb.sh): the game opens on its menu; Up wraps to "quit", Enter asks, Enter on "yes".
# The game then ends through its normal shutdown, with code 0, long before its frame limit, and says only
# its three start-up lines.
set -euo pipefail
program=$1
home=$2
rm -rf "$home" && mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home

fail() {
  echo "$1" >&2
  cat "$home/stderr" >&2
  exit 1
}

# shellcheck source=menu_keys.sh
. "$(dirname "$0")/menu_keys.sh"

VYK_DIALOG_PRESS=Ok "$program" -FrameLimit=100000 2>"$home/stderr" &
game=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name '^Ashgrave 2$' 2>/dev/null | tail -1) && [ -n "$window" ] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.2
done
[ -n "$window" ] || { kill "$game" 2>/dev/null; fail "the game's window was never seen"; }
# The first start's dialogs go before the game's own window takes the keys.
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null || true
wait_for_menu "$home/menu" || { kill "$game" 2>/dev/null; fail "the game's menu was never seen"; }
press Up
press Return
press Return
for _ in $(seq 1 150); do
  kill -0 "$game" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$game" 2>/dev/null; then
  kill "$game"
  fail "the game did not end when quit was chosen"
fi
status=0
wait "$game" || status=$?
[ "$status" -eq 0 ] || fail "the game ended with code $status"
[ "$(wc -l <"$home/stderr")" -eq 3 ] || fail "the game said more than its start-up lines"
