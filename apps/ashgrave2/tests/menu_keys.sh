# Sourced by the X11 checks that work the front end's menu with the keyboard, as a player does.

# A key held across frames, as a player's press is (a press and release between two frames is not seen),
# and let go before the menus' repeat delay (0.4 s): one xdotool holds it, so that starting a second one on
# a busy machine does not stretch the hold.
press() {
  xdotool keydown "$1" sleep 0.3 keyup "$1"
  sleep 0.3
}

# Waits, up to a minute, until the screen shows the menu (the game's window covers it): the game draws the
# menu only once its frames run, and a key pressed before then (while the window is up but the game still
# loads) reaches no menu. The capture goes to the named file, with ".xwd" and ".ppm" added.
wait_for_menu() {
  local capture=$1
  for _ in $(seq 1 120); do
    if xwd -root -silent >"$capture.xwd" 2>/dev/null && convert "$capture.xwd" "$capture.ppm" &&
      python3 "$(dirname "${BASH_SOURCE[0]}")/screen_check.py" menu "$capture.ppm" 2>/dev/null; then
      return 0
    fi
    sleep 0.5
  done
  return 1
}
