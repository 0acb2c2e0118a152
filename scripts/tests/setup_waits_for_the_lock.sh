#!/usr/bin/env bash
# scripts/setup while another package manager holds apt's locks, with stand-ins for dpkg-query (every
# package missing), sudo and apt-get on the PATH. apt-get update fails as apt's does while the lists'
# lock is held, for as many calls as the file "held" says: setup waits, says so, and goes on; or gives
# up with apt's message and code once APT_LOCK_WAIT has passed. Any other failure ends it at once. Both
# apt-get calls pass the wait on to apt itself, which then waits for the package database's lock.
set -euo pipefail
setup=$1
work=$2
rm -rf "$work" && mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'END'
#!/bin/sh
exit 1
END
cat >"$work/bin/sudo" <<'END'
#!/bin/sh
exec "$@"
END
cat >"$work/bin/apt-get" <<END
#!/bin/sh
echo "\$*" >>"$work/calls"
held=\$(cat "$work/held")
if [ "\$held" = broken ]; then
  echo "E: Failed to fetch http://deb.example/ 404 Not Found" >&2
  exit 100
fi
case "\$*" in *update*)
  if [ "\$held" -gt 0 ]; then
    echo \$((held - 1)) >"$work/held"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    exit 100
  fi
esac
exit 0
END
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"

fail() {
  echo "$1" >&2
  cat "$work/out" "$work/calls" >&2
  exit 1
}

# Held for one try: setup waits once, then installs.
echo 1 >"$work/held"
APT_LOCK_WAIT=7 "$setup" >"$work/out" 2>&1 || fail "setup failed although the lock was let go"
grep -q "waiting up to 7 s" "$work/out" || fail "setup did not say that it waits"
[ "$(grep -c update "$work/calls")" -eq 2 ] || fail "apt-get update was not tried again"
grep -q "DPkg::Lock::Timeout=7 install -y --no-install-recommends cmake" "$work/calls" ||
  fail "apt-get install was not told to wait for the lock"

# Held for longer than the wait: apt's message and code.
rm "$work/calls"
echo 100 >"$work/held"
status=0
APT_LOCK_WAIT=1 "$setup" >"$work/out" 2>&1 || status=$?
[ "$status" -eq 100 ] || fail "setup ended with $status, not apt's 100"
grep -q "Could not get lock" "$work/out" || fail "apt's message was not shown"
[ "$(grep -c update "$work/calls")" -eq 2 ] || fail "setup did not give up after the wait"
! grep -q install "$work/calls" || fail "setup installed without the package lists"

# Any other failure: no waiting.
rm "$work/calls"
echo broken >"$work/held"
status=0
APT_LOCK_WAIT=600 "$setup" >"$work/out" 2>&1 || status=$?
[ "$status" -eq 100 ] || fail "setup ended with $status, not apt's 100"
! grep -q "waiting" "$work/out" || fail "setup waited for a failure that is not a lock"
