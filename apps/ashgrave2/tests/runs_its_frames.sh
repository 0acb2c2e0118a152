#!/usr/bin/env bash
# The program as the run script starts it, on the bundled data folder for a limited number of frames:
# it ends with code 0, and its start-up reports the services it made (the resource manager with its
# root and locale, the asynchronous reader, the processor's extensions and the graphics device, shown as
# the third argument says: "without a display" by default, "in the window" where the video system's
# window shows OpenGL, at the display size the start-up check chose: 800 by 600 where the display offers
# it or lists no modes, else the largest mode within that or the smallest one) and nothing else: no complaint about the file-system manager, the save folder, the
# option file or the archive.
set -euo pipefail
program=$1
home=$2
shown=${3:-without a display}
rm -rf "$home" && mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home
"$program" -FrameLimit=120 2>"$home/stderr"
expected="Game::Init: data files below 'data', resource root '/', locale 'english', overlapped file reader"
processor='^(ISSE instructions supported\.|3DNow! instructions supported\.|No special supported processor detected\.)$'
device="^PcFrameDevice::Open: .+, [0-9]+ by [0-9]+, $shown\$"
if [ "$(wc -l <"$home/stderr")" -ne 3 ] || [ "$(sed -n 1p "$home/stderr")" != "$expected" ] ||
   ! sed -n 2p "$home/stderr" | grep -Eq "$processor" || ! sed -n 3p "$home/stderr" | grep -Eq "$device"; then
  echo "unexpected start-up output:" >&2
  cat "$home/stderr" >&2
  exit 1
fi
