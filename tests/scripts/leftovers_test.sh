#!/usr/bin/env bash
# Nothing of a test run stays behind: a test program's watchdog ends what it
# started (its own process group, a detached session) when it is killed and
# when it ends normally, and scripts/leftovers ends and reports a run's strays.
#   leftovers_test.sh PROBE LEFTOVERS
set -u
probe="$1"
leftovers="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# Running and not yet a zombie (a killed child of this script stays one until reaped).
alive() {
  local pid comm state
  { read -r pid comm state _ <"/proc/$1/stat"; } 2>/dev/null || return 1
  [[ "$state" != Z ]]
}

# Waits (bounded) until every pid given is gone.
all_gone() {
  local i p left
  for i in $(seq 1 100); do
    left=0
    for p in "$@"; do alive "$p" && left=1; done
    [[ $left -eq 0 ]] && return 0
    sleep 0.05
  done
  return 1
}

# Starts the probe and reads the two pids it left; the probe's pid in $probe_pid.
start_probe() {
  "$probe" "$@" >"$tmp/out" &
  probe_pid=$!
  local i
  for i in $(seq 1 200); do
    grep -qx ready "$tmp/out" 2>/dev/null && break
    sleep 0.05
  done
  mapfile -t pids < <(head -n 2 "$tmp/out")
  # A probe that ends at once may already have taken its sleepers along.
  [[ ${#pids[@]} -eq 2 ]] && { [[ "${1:-}" == exit ]] || { alive "${pids[0]}" && alive "${pids[1]}"; }; }
}

for mode in killed exit; do
  if [[ $mode == exit ]]; then start_probe exit; else start_probe; fi || { echo "FAIL $mode: the probe did not start its sleepers"; fail=1; continue; }
  [[ $mode == killed ]] && kill -KILL "$probe_pid"
  wait "$probe_pid" 2>/dev/null
  if all_gone "${pids[@]}"; then
    echo "ok   $mode: nothing left"
  else
    echo "FAIL $mode: left running: ${pids[*]}"; kill -KILL "${pids[@]}" 2>/dev/null; fail=1
  fi
done

# A stray of a run is found by its run id, ended, and fails the check; then the run is clean.
id="leftovers-test-$$"
HV_TEST_RUN="$id" sleep 600 &
stray=$!
started_not=1
for i in $(seq 1 100); do [[ -r /proc/$stray/environ ]] && grep -qa "HV_TEST_RUN=$id" "/proc/$stray/environ" && { started_not=0; break; }; sleep 0.02; done
[[ $started_not -eq 0 ]] || { echo "FAIL: the stray did not start"; fail=1; }
if env -u HV_TEST_RUN "$leftovers" "$id" 2>/dev/null; then echo "FAIL: a stray was not reported"; fail=1; else echo "ok   a stray fails the check"; fi
all_gone "$stray" && echo "ok   the stray was ended" || { echo "FAIL: the stray still runs"; kill -KILL "$stray"; fail=1; }
if env -u HV_TEST_RUN "$leftovers" "$id"; then echo "ok   a clean run passes"; else echo "FAIL: a clean run failed"; fail=1; fi
exit $fail
