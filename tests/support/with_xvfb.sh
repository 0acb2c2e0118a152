#!/usr/bin/env bash
# with_xvfb.sh <command> [<arguments>...]: runs the command on an X server of its own, as a desktop would
# offer one: Xvfb on a free display, 800 by 600 at 24 bits, with GLX (Mesa's software renderer), and no
# video driver named, so that the video system picks X11 as it does on a desktop. It ends with the
# command's exit code and stops the server.
#
# Where Xvfb is missing or cannot start, it says so and ends with 77, which the test run counts as a skip.
set -euo pipefail

skip() {
  echo "skipped: $1" >&2
  exit 77
}

command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/setup installs it)"

work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display and writes its number once the server accepts clients.
Xvfb -displayfd 3 -screen 0 800x600x24 +extension GLX -nolisten tcp -noreset 3>"$work/display" \
  >"$work/log" 2>&1 &
server=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
display=$(tr -d '[:space:]' <"$work/display")
if [ -z "$display" ]; then
  tail -n 5 "$work/log" >&2
  skip "Xvfb did not start"
fi

export DISPLAY=":$display"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
status=0
"$@" || status=$?
exit "$status"
