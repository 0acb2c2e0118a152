#!/usr/bin/env bash
# A region of 66,000 named actors, more than one name's reference count holds (each actor's turns name the
# same three paths): regiontool reads back the file it wrote, and the text it reads writes the same file.
#
#   reads_back_many_actors.sh <regiontool> <work folder>
set -euo pipefail
tool=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
awk 'BEGIN { print "region crypt"; for (i = 0; i < 66000; ++i) printf "actor rock r%d\nposition %d 0 0\n", i, i }' \
  >"$work/many.txt"
"$tool" rgn "$work/many.txt" "$work/many.rgn"
"$tool" rgntext "$work/many.rgn" "$work/back.txt"
"$tool" rgn "$work/back.txt" "$work/again.rgn"
cmp "$work/many.rgn" "$work/again.rgn"
