#!/usr/bin/env bash
# "-setup" on an X11 desktop (run on an X server of its own by tests/support/with_xvfb.sh): the setup
# dialog opens centred on the screen at its form's size (its buttons, the form's last row, at the window's
# bottom edge), drawn and readable (screen_check.py), and answers a player's keys and clicks: Escape
# cancels and keeps the stored settings, a click on Ok saves them. Ok pressed through VYK_DIALOG_PRESS
# saves them as well. Each run ends with code 0 and says nothing.
set -euo pipefail
program=$1
home=$2
here=$(dirname "$0")
rm -rf "$home" && mkdir -p "$home/config/Ashgrave 2"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home
settings="$home/config/Ashgrave 2/settings.reg"
# No adapter chosen yet and no first-start warning: the dialog is the only window.
fresh_settings() {
  printf '[SOFTWARE\\Wexmoor\\Ashgrave 2\\1.00.000]\n"RenderDeviceID"=dword:ffffffff\n"ProgramsWarnings"=dword:00000000\n' \
    >"$settings"
}
fresh_settings
before=$(cat "$settings")

fail() {
  echo "$1" >&2
  cat "$home/stderr" >&2
  exit 1
}

# Starts "-setup" and waits (up to 20 s) for its dialog; sets dialog (the process) and window. Only a
# window of that process counts: the server may still list the dialog an earlier run closed, and give the
# new one the same window id once it has let the old one go.
open_dialog() {
  "$program" -setup 2>"$home/stderr" &
  dialog=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$dialog" --name '^Ashgrave 2 Setup' 2>/dev/null | head -n 1) &&
      [ -n "$window" ] && return 0
    kill -0 "$dialog" 2>/dev/null || fail "-setup ended before its dialog was seen"
    sleep 0.1
  done
  fail "the setup dialog was never seen"
}

# Waits for the dialog's program to end, which must be with code 0 and without a word.
closed() {
  local status=0
  wait "$dialog" || status=$?
  [ "$status" -eq 0 ] || fail "-setup ended with code $status ($1)"
  [ ! -s "$home/stderr" ] || fail "-setup said something ($1)"
}

open_dialog
# A frame to settle at the form's size, then its place and size, and what it shows.
sleep 0.5
read -r x y width height < <(xwininfo -id "$window" |
  awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4} /Width:/ {w = $2} /Height:/ {h = $2}
       END {print x, y, w, h}')
read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
echo "setup dialog: $width x $height at ($x, $y) on a screen of $screen_width x $screen_height"
[ "$width" -lt "$screen_width" ] && [ "$height" -lt "$screen_height" ] || fail "the dialog covers the screen"
[ $(( x - (screen_width - width) / 2 )) -ge -1 ] && [ $(( x - (screen_width - width) / 2 )) -le 1 ] &&
  [ $(( y - (screen_height - height) / 2 )) -ge -1 ] && [ $(( y - (screen_height - height) / 2 )) -le 1 ] ||
  fail "the dialog is not centred on the screen"
xwd -id "$window" -silent >"$home/dialog.xwd"
convert "$home/dialog.xwd" "$home/dialog.ppm"
read -r ok_x ok_y < <(python3 "$here/screen_check.py" dialog "$home/dialog.ppm") || fail "the dialog is not drawn"
[ $(( height - ok_y )) -le 24 ] ||
  fail "the dialog is taller than its form: its buttons' middle is $(( height - ok_y )) pixels above its bottom edge"

xdotool windowfocus --sync "$window" key Escape
closed "Escape"
[ "$(cat "$settings")" = "$before" ] || fail "Escape changed the stored settings"

open_dialog
sleep 0.5
xdotool mousemove --window "$window" "$ok_x" "$ok_y" click 1
closed "a click on Ok"
grep -q '^"RenderDeviceID"=dword:00000000$' "$settings" || fail "a click on Ok did not save the chosen adapter"
grep -q '^"GraphicsDevice"=hex:' "$settings" || fail "a click on Ok did not save the adapter's identifier"

fresh_settings
VYK_DIALOG_PRESS=Ok "$program" -setup 2>"$home/stderr" || fail "-setup with VYK_DIALOG_PRESS=Ok did not end with code 0"
[ ! -s "$home/stderr" ] || fail "-setup with VYK_DIALOG_PRESS=Ok said something"
grep -q '^"RenderDeviceID"=dword:00000000$' "$settings" || fail "VYK_DIALOG_PRESS=Ok did not save the chosen adapter"
