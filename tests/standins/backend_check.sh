#!/usr/bin/env bash
# The back-end stand-in as the program and a user meet it: started through
# start.sh, pid file, health URL, utility API over TLS verified against its own CA,
# the certificate's names, persistence across restarts and a busy port.
# Usage: backend_check.sh <folder holding wardline-backend and start.sh>
set -uo pipefail
src="$1"
. "$(dirname "$0")/check_lib.sh"

srv="$work/server"
mkdir -p "$srv"
cp "$src/start.sh" "$srv/"
ln -s "$src/wardline-backend" "$srv/wardline-backend"
token=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
(umask 077 && echo "$token" > "$srv/status.token")

# Waits until the started back end has written app.pid (it does so once it listens).
start_backend() {
  rm -f "$srv/app.pid"
  "$srv/start.sh" --port 0 --control-port 0 &
  started=$!
  pids+=("$started")
  for _ in $(seq 600); do
    [ -s "$srv/app.pid" ] && break
    kill -0 "$started" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$srv/app.pid" ] || { echo "FAIL: the back end did not start"; exit 1; }
  port=$(cat "$srv/port")
}

start_backend
expect_eq "app.pid holds the started pid" "$started" "$(head -n1 "$srv/app.pid")"
expect_eq "ca.key is private" "600" "$(stat -c %a "$srv/ca.key")"

# The utility API without the status token: refused.
expect_eq "utility API without the token" "401" "$(curl -s -o /dev/null -w '%{http_code}' --cacert "$srv/ca.pem" \
  "https://127.0.0.1:$port/api/v1/utility/5c8f1a7e39b64d02a1e6c7f83b9d0e4a/devices/getDiscoverConfig" -d '{}')"

# Health URL: any non-empty body means alive; a wrong token gets an empty body.
while read -r name tok want; do
  body=$(curl -s "http://localhost:$port/api/v1/vms/$tok/users/current")
  if [ "$want" = nonempty ]; then
    [ -n "$body" ] && echo "ok: health $name" || fail "health $name: empty body"
  else
    [ -z "$body" ] && echo "ok: health $name" || fail "health $name: body [$body]"
  fi
done <<CASES
right-token $token nonempty
wrong-token ${token}0 empty
short-token 123 empty
CASES

https() {  # path body
  curl -s --cacert "$srv/ca.pem" "https://127.0.0.1:$port$1" \
    -H 'Content-Type: application/json; charset=UTF-8' -H 'Referer: https://127.0.0.1:8100/' \
    -H 'User-Agent: HALVERN_APP' -H "X-Token: $token" -d "$2"
}
api=/api/v1/utility/5c8f1a7e39b64d02a1e6c7f83b9d0e4a

expect_eq "getDiscoverConfig default" '{"errorCode":0,"result":{"isDefault":true,"segmentList":[]}}' \
  "$(https $api/devices/getDiscoverConfig '{}')"

# setDiscoverConfig: addresses across all ranges are limited to 2048.
while IFS='|' read -r name body want; do
  expect_eq "setDiscoverConfig $name" "$want" "$(https $api/devices/setDiscoverConfig "$body")"
done <<'CASES'
2049 addresses|{"isDefault":"false","segmentList":[{"start":3232235521,"end":3232237569}]}|{"errorCode":-80423}
two ranges of 2049|{"isDefault":"false","segmentList":[{"start":1,"end":1024},{"start":5000,"end":6024}]}|{"errorCode":-80423}
start after end|{"isDefault":"false","segmentList":[{"start":10,"end":9}]}|{"errorCode":-1}
isDefault not a flag|{"isDefault":"maybe","segmentList":[]}|{"errorCode":-1}
not JSON|isDefault=false|{"errorCode":-1}
2048 addresses|{"isDefault":"false","segmentList":[{"start":3232235521,"end":3232235774},{"start":167772161,"end":167773954}]}|{"errorCode":0}
CASES

# The page's state stream: the state at once, then again when a change comes
# (here a range set), without a further request from the watcher.
stream="$work/stream.txt"
curl -s -N --cacert "$srv/ca.pem" -H "X-Token: $token" "https://127.0.0.1:$port/api/app/state/events" >"$stream" &
watcher=$!
pids+=("$watcher")
for _ in $(seq 200); do grep -q '^data: ' "$stream" 2>/dev/null && break; sleep 0.05; done
expect_eq "state stream starts with the state" "1" "$(grep -c '"isDefault":false' "$stream")"
https $api/devices/setDiscoverConfig \
  '{"isDefault":"false","segmentList":[{"start":3232235521,"end":3232235530}]}' >/dev/null
for _ in $(seq 200); do [ "$(grep -c '^data: ' "$stream")" -ge 2 ] && break; sleep 0.05; done
[[ "$(tail -n 2 "$stream")" == *'192.168.0.1 - 192.168.0.10'* ]] && echo "ok: state stream sends the change" ||
  fail "state stream: [$(cat "$stream")]"
kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null
https $api/devices/setDiscoverConfig \
  '{"isDefault":"false","segmentList":[{"start":3232235521,"end":3232235774},{"start":167772161,"end":167773954}]}' \
  >/dev/null
configured='{"errorCode":0,"result":{"isDefault":false,"segmentList":[{"start":3232235521,"end":3232235774},{"start":167772161,"end":167773954}]}}'
expect_eq "getDiscoverConfig returns the configured ranges" "$configured" \
  "$(https $api/devices/getDiscoverConfig '{}')"
expect_eq "messageForward" '{"errorCode":0}' \
  "$(https $api/messageForward '{"message":{"openModal":true},"messageTo":"web","messageType":"windowMode"}')"

# TLS: verified against the generated CA only, with the names the clients check.
if curl -s -o /dev/null "https://127.0.0.1:$port/index.html"; then
  fail "TLS accepted without the back end's CA"
else
  echo "ok: TLS refused without the back end's CA"
fi
page=$(curl -s --cacert "$srv/ca.pem" "https://localhost:$port/index.html")
[[ "$page" == *"Omnel Config Tool"* ]] && echo "ok: front-end page" || fail "front-end page"
s_client=$(openssl s_client -connect "127.0.0.1:$port" -CAfile "$srv/ca.pem" -verify_ip 127.0.0.1 \
  -verify_return_error </dev/null 2>/dev/null)
san=$(echo "$s_client" | openssl x509 -noout -ext subjectAltName 2>/dev/null | tail -n1 | tr -d ' ')
expect_eq "certificate SAN" "DNS:localhost,IPAddress:127.0.0.1" "$san"
[[ "$s_client" == *"Verify return code: 0 (ok)"* ]] && echo "ok: s_client verifies" || fail "s_client verify"
[[ "$s_client" == *"New, TLSv1.3,"* || "$s_client" == *"New, TLSv1.2,"* ]] &&
  echo "ok: TLS 1.2 or later" || fail "protocol"
if openssl s_client -connect "127.0.0.1:$port" -tls1_1 </dev/null >/dev/null 2>&1; then
  fail "TLS 1.1 accepted"
else
  echo "ok: TLS 1.1 refused"
fi

# A restart keeps the CA and the configured ranges; a busy port is result 3.
ca_before=$(cat "$srv/ca.pem")
kill "$started"; wait "$started" 2>/dev/null
start_backend
expect_eq "CA kept across restarts" "$ca_before" "$(cat "$srv/ca.pem")"
expect_eq "ranges kept across restarts" "$configured" "$(https $api/devices/getDiscoverConfig '{}')"
"$srv/wardline-backend" --dir "$work/second" --port "$port" 2>/dev/null
expect_eq "busy port" "3" "$?"

verdict
