#!/usr/bin/env bash
# Makes the game's logo movie, data/movies/logo.dat: three seconds of a moving colour pattern at
# 320 by 240 and 15 frames a second, with a falling two-note tone, MPEG-4 pictures and MP2 sound in an
# AVI container under the game's ".dat" name. Needs the ffmpeg command line (scripts/setup installs it).
# The file is committed; run this again only to change it.
#
#     tools/make_movie.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/data/movies"
ffmpeg -nostdin -v error -y \
  -f lavfi -i 'testsrc2=size=320x240:rate=15,format=yuv420p' \
  -f lavfi -i 'sine=frequency=660:sample_rate=22050:duration=1.5' \
  -f lavfi -i 'sine=frequency=440:sample_rate=22050:duration=1.5' \
  -filter_complex '[1:a][2:a]concat=n=2:v=0:a=1,volume=0.5[tone]' \
  -map 0:v -map '[tone]' -t 3 \
  -c:v mpeg4 -q:v 20 -c:a mp2 -b:a 32k -f avi "$root/data/movies/logo.dat"
