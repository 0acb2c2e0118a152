#!/usr/bin/env bash
# The run script's first build takes minutes: it says that it builds, and the build counts its steps on
# every line. It configures the build folder only when it is new or its settings changed, builds with the
# job count -j asks for (all cores without it) and hands every other argument to the game. Run on a copy
# of the script in a project folder of its own, with stand-ins for cmake, which notes how it was called
# (its configure writes the build file), and for the game, which notes its arguments.
set -euo pipefail
run=$1
work=$2
rm -rf "$work" && mkdir -p "$work/project/scripts" "$work/bin"
cp "$run" "$work/project/scripts/run"
printf '#!/bin/sh\nexit 0\n' >"$work/project/scripts/setup"
cat >"$work/bin/cmake" <<END
#!/bin/sh
echo "NINJA_STATUS=\$NINJA_STATUS \$*" >>"$work/cmake.log"
if [ "\$1" = -S ]; then mkdir -p "\$4" && touch "\$4/build.ninja"; fi
if [ "\$1" = --build ]; then
  mkdir -p "\$2/apps/ashgrave2"
  printf '#!/bin/sh\\necho "\$@" >>"$work/game.log"\\n' >"\$2/apps/ashgrave2/ashgrave2"
  chmod +x "\$2/apps/ashgrave2/ashgrave2"
fi
END
chmod +x "$work/project/scripts/setup" "$work/bin/cmake"
fail() {
  echo "$1" >&2
  cat "$work/output" "$work/cmake.log" >&2
  exit 1
}
run_script() {
  PATH="$work/bin:$PATH" "$work/project/scripts/run" "$@" >"$work/output" 2>&1 || fail "the run script failed"
}
configures() {
  grep -c -- '-S \. -B build/release' "$work/cmake.log" || true
}

run_script -FrameLimit=5
grep -q "^Building the game in build/release" "$work/output" || fail "the run script did not say that it builds"
grep -qF "NINJA_STATUS=[%f/%t %p]  --build build/release --target ashgrave2 -j $(nproc)" "$work/cmake.log" ||
  fail "the build does not count its steps on all cores"
grep -q -- '-DVYK_UNITY=ON' "$work/cmake.log" || fail "the game is not built in batches of sources"
[ "$(configures)" -eq 1 ] || fail "the first start did not configure the build folder once"
[ "$(tail -n 1 "$work/game.log")" = "-FrameLimit=5" ] || fail "the game did not get its option"

# A later start on a configured folder builds without configuring, with the job count asked for, and
# says nothing of a first build.
run_script -j 3 -b -FrameLimit=2
! grep -q "^Building the game" "$work/output" || fail "a later start said it builds the game"
[ "$(configures)" -eq 1 ] || fail "a later start configured the build folder again"
grep -qF -- "--target ashgrave2 -j 3" "$work/cmake.log" || fail "-j 3 did not reach the build"
[ "$(tail -n 1 "$work/game.log")" = "-b -FrameLimit=2" ] || fail "-j reached the game, or its options did not"

# Settings the folder was not configured with (an older run script's) configure it again.
echo "-G Ninja" >"$work/project/build/release/run-settings"
run_script -j2
[ "$(configures)" -eq 2 ] || fail "a folder configured with other settings was not configured again"
grep -qF -- "--target ashgrave2 -j 2" "$work/cmake.log" || fail "-j2 did not reach the build"

# A job count that is not one is refused before anything is built.
if PATH="$work/bin:$PATH" "$work/project/scripts/run" -j x >"$work/output" 2>&1; then
  fail "the run script took '-j x'"
fi
grep -q "needs a number of jobs" "$work/output" || fail "the refusal of '-j x' does not say why"
