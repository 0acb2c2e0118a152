#!/usr/bin/env bash
# "-setup" shows the setup dialog in a window and ends with code 0: OK saves the settings, Cancel keeps
# the old ones. The stored settings name no adapter yet and ask for no warning, so the start-up check
# chooses the first adapter without showing anything; only the dialog's OK writes that choice back.
# The dialog's button is pressed through VYK_DIALOG_PRESS once the dialog has been drawn.
set -euo pipefail
program=$1
home=$2
rm -rf "$home" && mkdir -p "$home/config/Ashgrave 2"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home
settings="$home/config/Ashgrave 2/settings.reg"
printf '[SOFTWARE\\Wexmoor\\Ashgrave 2\\1.00.000]\n"RenderDeviceID"=dword:ffffffff\n"ProgramsWarnings"=dword:00000000\n' >"$settings"
before=$(cat "$settings")

fail() {
  echo "$1" >&2
  cat "$home/stderr" >&2
  exit 1
}

VYK_DIALOG_PRESS=Cancel "$program" -setup 2>"$home/stderr" || fail "-setup with Cancel did not end with code 0"
[ "$(cat "$settings")" = "$before" ] || fail "Cancel changed the stored settings"
[ ! -s "$home/stderr" ] || fail "-setup with Cancel said something"

VYK_DIALOG_PRESS=Ok "$program" -setup 2>"$home/stderr" || fail "-setup with OK did not end with code 0"
[ ! -s "$home/stderr" ] || fail "-setup with OK said something"
grep -q '^"RenderDeviceID"=dword:00000000$' "$settings" || fail "OK did not save the chosen adapter"
grep -q '^"GraphicsDevice"=hex:' "$settings" || fail "OK did not save the adapter's identifier"
grep -q '^"ProgramsWarnings"=dword:00000000$' "$settings" || fail "OK lost the stored warning choice"
