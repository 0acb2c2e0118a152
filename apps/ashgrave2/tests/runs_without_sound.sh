#!/usr/bin/env bash
# On a machine without a sound device the game starts, runs its frames and ends with code 0, the sound
# mixing silently; it says so once, and the sound library's own messages stay out of the output.
set -euo pipefail
program=$1
home=$2
rm -rf "$home" && mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home
"$program" -FrameLimit=30 2>"$home/stderr"
said=$(grep -c "there is no audio device to play on; the game runs without sound" "$home/stderr" || true)
if [ "$said" -ne 1 ] || grep -q "^ALSA lib" "$home/stderr"; then
  echo "expected one line about the missing sound and nothing from the sound library:" >&2
  cat "$home/stderr" >&2
  exit 1
fi
