#!/usr/bin/env bash
# A virtual display whose first X server fails its own start (as one started
# beside many others now and then does: its keyboard map does not come) is
# still given: scripts/with-xvfb starts another. One that never starts fails
# the command, saying so.
#   with_xvfb_test.sh WITH_XVFB
set -u
with_xvfb="$1"
real_xvfb=$(command -v Xvfb) || { echo "no Xvfb"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
mkdir "$tmp/bin"
# The stand-in server: fails as the real one did the first time, then is the real one.
cat >"$tmp/bin/Xvfb" <<STANDIN
#!/usr/bin/env bash
if [[ ! -e "$tmp/failed-once" ]]; then
  : >"$tmp/failed-once"
  echo "XKB: Failed to compile keymap" >&2
  echo "(EE) Failed to activate virtual core keyboard: 2(EE)" >&2
  exit 1
fi
exec "$real_xvfb" "\$@"
STANDIN
chmod +x "$tmp/bin/Xvfb"

if PATH="$tmp/bin:$PATH" bash "$with_xvfb" -screen 640x480x24 sh -c 'xdpyinfo >/dev/null' 2>"$tmp/err"; then
  echo "ok   a failed first start is followed by one that gives the display"
else
  echo "FAIL a failed first start ends the command:"; cat "$tmp/err"; fail=1
fi
if grep -q "did not start (attempt 1)" "$tmp/err" && grep -q "Failed to compile keymap" "$tmp/err"; then
  echo "ok   the failed start is told with what its server said"
else
  echo "FAIL the failed start is not told:"; cat "$tmp/err"; fail=1
fi

# A server that never starts: the command does not run, and the run fails.
printf '#!/bin/sh\necho "(EE) never" >&2\nexit 1\n' >"$tmp/bin/Xvfb"
if PATH="$tmp/bin:$PATH" bash "$with_xvfb" sh -c ': >"$1"' _ "$tmp/ran" 2>"$tmp/err"; then
  echo "FAIL a server that never starts passes"; fail=1
elif [[ -e "$tmp/ran" ]]; then
  echo "FAIL the command ran without a display"; fail=1
else
  echo "ok   a server that never starts fails the command, which never runs"
fi
exit "$fail"
