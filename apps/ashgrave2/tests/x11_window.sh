#!/usr/bin/env bash
# The game as a player first meets it on an X11 desktop (run on an X server of its own by
# tests/support/with_xvfb.sh): a first start, whose dialogs are answered with their Ok button, then 900
# frames in the game's full-screen window, which is captured while the game runs. The game plays its logo
# movie and opens on its menu, where the player starts a new game with the keyboard: Enter on "start
# game", which opens the start-game menu; once it has looked for saved games (half a second), Enter on its
# new game and Enter on the first choice of blocking; the frames leave time for the menu to be seen on a
# busy machine. The last capture of the window shows the test crypt through the game camera with the frame
# statistics over it and no script's print (the shipped options silence them; screen_check.py);
# the game ends with code 0 and says only its three start-up lines, the graphics device drawing "in the
# window".
set -euo pipefail
program=$1
home=$2
here=$(dirname "$0")
rm -rf "$home" && mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home

fail() {
  echo "$1" >&2
  cat "$home/stderr" >&2
  exit 1
}

# The game's own window: the visible one of its name that covers the screen (its dialogs are smaller).
main_window() {
  local screen id
  screen=$(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
  for id in $(xdotool search --onlyvisible --name '^Ashgrave 2$' 2>/dev/null); do
    if xdotool getwindowgeometry "$id" 2>/dev/null | grep -q "Geometry: $screen\$"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# shellcheck source=menu_keys.sh
. "$here/menu_keys.sh"

VYK_DIALOG_PRESS=Ok "$program" -FrameLimit=900 2>"$home/stderr" &
game=$!
# The window is captured every half second while it is there; a capture that fails (the window went at
# shutdown) keeps the one before.
window=""
captures=0
while kill -0 "$game" 2>/dev/null; do
  sleep 0.5
  if [ -z "$window" ]; then
    window=$(main_window) || continue
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    wait_for_menu "$home/menu" || fail "the game's menu was never seen"
    press Return
    sleep 1
    press Return
    press Return
  fi
  if xwd -id "$window" -silent >"$home/next.xwd" 2>/dev/null; then
    mv "$home/next.xwd" "$home/frame.xwd"
    captures=$((captures + 1))
  fi
done
status=0
wait "$game" || status=$?
[ "$status" -eq 0 ] || fail "the game ended with code $status"
[ "$(wc -l <"$home/stderr")" -eq 3 ] || fail "the game said more than its start-up lines"
grep -Eq '^PcFrameDevice::Open: .+, [0-9]+ by [0-9]+, in the window$' "$home/stderr" ||
  fail "the game's graphics device does not draw into its window"
[ "$captures" -gt 0 ] || fail "the game's full-screen window was never seen"
convert "$home/frame.xwd" "$home/frame.ppm"
python3 "$here/screen_check.py" frame "$home/frame.ppm" || fail "the game's window does not show the crypt"
