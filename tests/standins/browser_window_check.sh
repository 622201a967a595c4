#!/usr/bin/env bash
# The browser stand-in under an X server (run through xvfb-run): its top-level
# window is found by class, title and pid, it shows the back end's page when its
# certificate chains to the back end's CA, and refuses the page otherwise.
# Usage: browser_window_check.sh <browser build folder> <back-end build folder>
set -uo pipefail
export QT_QPA_PLATFORM=xcb  # a real X window, whatever the test run sets for widget tests
browser_src="$1"
backend_src="$2"
. "$(dirname "$0")/check_lib.sh"

mkdir -p "$work/server" "$work/H5"
cp "$backend_src/start.sh" "$work/server/"
ln -s "$backend_src/wardline-backend" "$work/server/wardline-backend"
cp "$browser_src/cefclientbasic" "$work/H5/"
ln -s "$browser_src/cefclientbasic.bin" "$work/H5/cefclientbasic.bin"
(umask 077 && echo 4821 > "$work/server/status.token")

"$work/server/start.sh" --port 0 --control-port 0 &
pids+=("$!")
wait_until test -s "$work/server/app.pid" || { echo "FAIL: back end did not start"; exit 1; }
port=$(cat "$work/server/port")

# The window, without a page, as the program's window search sees it.
"$work/H5/cefclientbasic" --no-render --bridge ws://127.0.0.1:1/ --frame-log "$work/plain.log" &
plain=$!
pids+=("$plain")
if wait_until find_window CEFCLIENT cefclientbasic "$plain" >/dev/null; then
  echo "ok: window found by class, title and pid"
else
  fail "no CEFCLIENT window for pid $plain"
  xwininfo -root -tree
fi
if find_window CEFCLIENT cefclientbasic $((plain + 100000)) >/dev/null; then
  fail "window search matched a wrong pid"
fi

# The page: loaded with the back end's CA, refused with another one.
other_ca="$work/other-ca.pem"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/other.key" \
  -out "$other_ca" -subj "/CN=other" -days 1 2>/dev/null
stream_requested() {
  curl -s "http://127.0.0.1:$(cat "$work/server/control.port")/requests" | grep -q 'GET /api/app/state/events '
}
url="https://localhost:$port/index.html#/vms/device?tempKey=1&language=en_US&vmsId=5c8f1a7e39b64d02a1e6c7f83b9d0e4a"
while read -r name ca want; do
  log="$work/$name.log"
  "$work/H5/cefclientbasic" --bridge ws://127.0.0.1:1/ --frame-log "$log" --trust-ca "$ca" --url "$url" \
    --backend-token-file "$work/server/status.token" --backend-port "$port" &
  pid=$!
  pids+=("$pid")
  if ! wait_until grep -qs '^load' "$log"; then
    fail "$name: the page never finished"
  elif grep -q "^$want: $url\$" "$log"; then
    echo "ok: page $name"
  else
    fail "$name: $(grep '^load' "$log")"
  fi
  # The page shown opens its state stream (checked below) before it goes.
  [ "$want" = loaded ] && wait_until stream_requested
  kill "$pid"
done <<CASES
backend-ca $work/server/ca.pem loaded
other-ca $other_ca load-failed
CASES
# The page's requests to the back end carry the status token (the browser adds
# it): its start notice is taken and its state stream opened.
state=$(curl -s "http://127.0.0.1:$(cat "$work/server/control.port")/state")
[[ "$state" == *'interface-start-up'* ]] && echo "ok: the page announced its start" || fail "state [$state]"
requests=$(curl -s "http://127.0.0.1:$(cat "$work/server/control.port")/requests")
if python3 -c '
import json, sys
streams = [r.lower() for r in json.load(sys.stdin) if r.startswith("GET /api/app/state/events ")]
sys.exit(0 if streams and all("\r\nx-token: 4821\r\n" in r for r in streams) else 1)' <<<"$requests"; then
  echo "ok: the page's state stream carries the token"
else
  fail "requests [$requests]"
fi

verdict
