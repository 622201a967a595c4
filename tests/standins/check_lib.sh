# Shared by the stand-in check scripts (sourced): a work folder removed at exit,
# started processes killed at exit, failure counting, a condition wait, a
# top-level window search, and the closing verdict.
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_eq() {  # name expected actual
  if [ "$2" == "$3" ]; then echo "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi
}
# Polls until the command succeeds or 60 s pass; the command is the handshake.
wait_until() {
  for _ in $(seq 1200); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
# Prints the id of a top-level window with WM_CLASS class $1, WM_NAME $2 and
# _NET_WM_PID $3.
find_window() {
  local id props
  for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
    props=$(xprop -id "$id" WM_CLASS WM_NAME _NET_WM_PID 2>/dev/null) || continue
    [[ "$props" == *"WM_CLASS(STRING) = "*", \"$1\""* ]] || continue
    [[ "$props" == *"WM_NAME(STRING) = \"$2\""* || "$props" == *"WM_NAME(UTF8_STRING) = \"$2\""* ]] || continue
    [[ "$props" == *"_NET_WM_PID(CARDINAL) = $3"* ]] || continue
    echo "$id"
    return 0
  done
  return 1
}

verdict() {
  [ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
  echo "all passed"
}
