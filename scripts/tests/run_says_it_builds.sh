#!/usr/bin/env bash
# The run script's first build takes minutes: it says that it builds, and the build counts its steps on
# every line. Run on a copy of the script in a project folder of its own, with a stand-in for cmake that
# notes how it was called, and no game to start afterwards.
set -euo pipefail
run=$1
work=$2
rm -rf "$work" && mkdir -p "$work/project/scripts" "$work/bin"
cp "$run" "$work/project/scripts/run"
printf '#!/bin/sh\nexit 0\n' >"$work/project/scripts/setup"
printf '#!/bin/sh\necho "NINJA_STATUS=$NINJA_STATUS $*" >>"%s/cmake.log"\n' "$work" >"$work/bin/cmake"
chmod +x "$work/project/scripts/setup" "$work/bin/cmake"
PATH="$work/bin:$PATH" "$work/project/scripts/run" >"$work/output" 2>&1 || true
fail() {
  echo "$1" >&2
  cat "$work/output" "$work/cmake.log" >&2
  exit 1
}
grep -q "^Building the game in build/release" "$work/output" || fail "the run script did not say that it builds"
grep -qF 'NINJA_STATUS=[%f/%t %p]  --build build/release --target ashgrave2' "$work/cmake.log" ||
  fail "the build does not count its steps"
