#!/usr/bin/env bash
# The game as a player first meets it on an X11 desktop (run on an X server of its own by
# tests/support/with_xvfb.sh): a first start, whose dialogs are answered with their Ok button, then the
# game's full-screen window, which is captured while the game runs. The game plays its logo movie and opens
# on its menu, where the player starts a new game with the keyboard: Enter on "start game", which opens the
# start-game menu; once it has looked for saved games (half a second), Enter on its new game and Enter on
# the first choice of blocking. The crypt is captured as it appears ("crypt-0"), a second and five seconds
# later ("crypt-1s", "crypt-5s"), and after the player runs, turns and runs on with the keys held down
# ("run-turn"); the captures stay in the test's home, as .ppm files, for further checks of what they show.
# Each shows the crypt lit as in its first frame (screen_check.py lit). A second on, before the guard who
# comes at malrek on sight has reached him, malrek's figure is in the middle third of the columns
# (screen_check.py figure) and the crypt is seen through the game camera down the nave, with the frame
# statistics over it (screen_check.py frame). Later the fight may have turned: a blow that throws malrek
# back against the wall behind him pulls the camera in to him, where it shows no more of him than his legs,
# and the guard can keep him there through the run, so his figure is not looked for after the first
# second. By five seconds the frame statistics are still the only text at the top left: no script's print
# (the shipped options silence them; screen_check.py text). Then the game is
# closed; it ends with code 0 and has said only its three start-up lines, the graphics device drawing "in
# the window".
#
# With X11_WINDOW_SHOT naming a file, the capture five seconds on (the crypt through the game camera, the
# guard at malrek, with the HUD and the frame statistics) is also written there as a PNG once every check
# has passed: the README's picture of the crypt in play is made so.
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

# The game's window into "$home/<name>.ppm"; false when it cannot be captured (the window went at shutdown).
capture() {
  xwd -id "$window" -silent >"$home/$1.xwd" 2>/dev/null && convert "$home/$1.xwd" "$home/$1.ppm"
}

# A key held down for the seconds given, as a player holds it to run or to turn.
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# shellcheck source=menu_keys.sh
. "$here/menu_keys.sh"

VYK_DIALOG_PRESS=Ok "$program" -FrameLimit=1800 2>"$home/stderr" &
game=$!
window=""
until window=$(main_window); do
  kill -0 "$game" 2>/dev/null || fail "the game's full-screen window was never seen"
  sleep 0.5
done
xdotool windowfocus --sync "$window" 2>/dev/null || true
wait_for_menu "$home/menu" || fail "the game's menu was never seen"
press Return
sleep 1
press Return
press Return

# The crypt appears: the first capture that is neither the menu nor black.
appeared=""
for _ in $(seq 1 120); do
  kill -0 "$game" 2>/dev/null || break
  if capture crypt-0 && python3 "$here/screen_check.py" world "$home/crypt-0.ppm" 2>/dev/null; then
    appeared=yes
    break
  fi
  sleep 0.25
done
[ -n "$appeared" ] || fail "the crypt never appeared"
sleep 1
capture crypt-1s || fail "the game's window went within a second of the crypt"
sleep 4
capture crypt-5s || fail "the game's window went within five seconds of the crypt"
# A run down the nave, a short turn to the right and a run on, kept short of the nave's walls; then the
# camera settles behind the player.
hold w 0.5
hold d 0.1
hold w 0.2
sleep 1
capture run-turn || fail "the game's window went before the run and the turn were captured"
# Ended as from a terminal with Ctrl-C, which closes the game as its window's close button does.
kill -INT "$game"

status=0
wait "$game" || status=$?
[ "$status" -eq 0 ] || fail "the game ended with code $status"
[ "$(wc -l <"$home/stderr")" -eq 3 ] || fail "the game said more than its start-up lines"
grep -Eq '^PcFrameDevice::Open: .+, [0-9]+ by [0-9]+, in the window$' "$home/stderr" ||
  fail "the game's graphics device does not draw into its window"
for shot in crypt-1s crypt-5s run-turn; do
  python3 "$here/screen_check.py" lit "$home/$shot.ppm" "$home/crypt-0.ppm" ||
    fail "the crypt is not lit in '$shot' as in its first frame"
done
python3 "$here/screen_check.py" figure "$home/crypt-1s.ppm" || fail "'crypt-1s' does not show malrek's figure"
python3 "$here/screen_check.py" frame "$home/crypt-1s.ppm" || fail "the game's window does not show the crypt"
python3 "$here/screen_check.py" text "$home/crypt-5s.ppm" || fail "the game's window shows text besides its frame statistics"
if [ -n "${X11_WINDOW_SHOT:-}" ]; then
  convert "$home/crypt-5s.ppm" -strip "PNG:$X11_WINDOW_SHOT" || fail "the capture could not be written to '$X11_WINDOW_SHOT'"
fi
