#!/usr/bin/env bash
# Nothing of a test run stays behind: a test program's watchdog ends what it
# started (its own process group, a detached session) when it is killed and
# when it ends normally; scripts/leftovers ends and reports a run's strays; and
# a run of scripts/test-run (what scripts/test runs its build and tests in)
# leaves nothing, whether it ends, is interrupted (TERM, Ctrl-C) or is killed;
# and a test program's watchdog still finishing its work is waited for, within
# a bound, not counted.
#   leftovers_test.sh PROBE LEFTOVERS TEST_RUN
#
# Waits are events, not pauses: the processes under test hold a lock on a file
# of their own (inherited by all they start) and the test takes the lock, which
# the kernel grants once the last of them is gone; "ready" comes through a FIFO.
set -u
probe="$1"
leftovers="$2"
test_run="$3"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
box=$tmp  # the folder of the case under way
fail=0
bound=60  # seconds any one wait may take on a loaded machine before it fails

# Runs "$@" holding a fresh lock on $box/lock (descriptor 9, inherited by every
# process it starts), its output into the FIFO $box/ready; its pid in $started.
start_locked() {
  rm -f "$box/lock" "$box/ready"
  : >"$box/lock"
  mkfifo "$box/ready"
  # Held open for reading and writing by the test: neither end's open waits.
  exec {ready}<>"$box/ready"
  (exec 9>"$box/lock" >"$box/ready" {ready}>&- && flock 9 && exec "$@") &
  started=$!
}
# True once every holder of the lock is gone.
all_gone() { flock -w "$bound" "$box/lock" true; }
# Reads the next line of the started command's output into $line (false when none came in time).
read_ready() { read -r -t "$bound" -u "$ready" line; }
# The pids of the processes carrying HV_TEST_RUN=$1 (none printed when clean).
carriers() { grep -lzxF -- "HV_TEST_RUN=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }
# Ends a case: the FIFO closed, the started process reaped.
finish() {
  exec {ready}>&-
  wait "$started" 2>/dev/null
}

# --- The watchdog of a test program.
for mode in killed exit; do
  args=()
  [[ $mode == exit ]] && args=(exit)
  # The probe prints the pids of its two sleepers, then "ready".
  start_locked "$probe" "${args[@]}"
  pids=()
  while read_ready && [[ "$line" != ready ]]; do pids+=("$line"); done
  if [[ ${#pids[@]} -ne 2 ]]; then
    echo "FAIL $mode: the probe did not start its sleepers"; fail=1; kill -KILL "$started" 2>/dev/null; finish; continue
  fi
  [[ $mode == killed ]] && kill -KILL "$started"
  if all_gone; then
    echo "ok   $mode: nothing left"
  else
    echo "FAIL $mode: left running: ${pids[*]}"; kill -KILL "${pids[@]}" 2>/dev/null; fail=1
  fi
  finish
done

# --- A stray of a run is found by its run id, ended, and fails the check; then the run is clean.
id="leftovers-test-$$"
start_locked env HV_TEST_RUN="$id" bash -c 'echo started; exec sleep 600'
if ! read_ready; then echo "FAIL: the stray did not start"; fail=1; fi
if env -u HV_TEST_RUN "$leftovers" "$id" 2>/dev/null; then echo "FAIL: a stray was not reported"; fail=1; else echo "ok   a stray fails the check"; fi
all_gone && echo "ok   the stray was ended" || { echo "FAIL: the stray still runs"; kill -KILL "$started"; fail=1; }
finish
if env -u HV_TEST_RUN "$leftovers" "$id"; then echo "ok   a clean run passes"; else echo "FAIL: a clean run failed"; fail=1; fi

# --- A test program's watchdog (marked HV_TEST_WATCHDOG=1) still at its last
# work when the run is checked is waited for and not counted; one that is
# still there past the wait is a stray like any.
id="leftovers-watchdog-$$"
mkfifo "$tmp/release" "$tmp/lerr"
start_locked env HV_TEST_RUN="$id" HV_TEST_WATCHDOG=1 bash -c 'echo started; read -r _ <"$1"' _ "$tmp/release"
if ! read_ready; then echo "FAIL: the finishing watchdog did not start"; fail=1; fi
exec {lerr}<>"$tmp/lerr"
env -u HV_TEST_RUN "$leftovers" "$id" 2>"$tmp/lerr" &
checker=$!
if read -r -t "$bound" -u "$lerr" line && [[ "$line" == "leftovers: waiting for 1 test watchdog(s) finishing their work" ]]; then
  echo go >"$tmp/release"  # the watchdog ends its work
  if wait "$checker"; then echo "ok   a finishing watchdog is waited for"; else echo "FAIL: a finishing watchdog was counted"; fail=1; fi
else
  echo "FAIL: the check did not wait for the finishing watchdog: ${line:-nothing}"; fail=1
  kill -KILL "$checker" "$started" 2>/dev/null
  wait "$checker" 2>/dev/null
fi
exec {lerr}>&-
all_gone || { echo "FAIL: the finishing watchdog still runs"; fail=1; }
finish
start_locked env HV_TEST_RUN="$id" HV_TEST_WATCHDOG=1 bash -c 'echo started; exec sleep 600'
if ! read_ready; then echo "FAIL: the stuck watchdog did not start"; fail=1; fi
if env -u HV_TEST_RUN HV_LEFTOVERS_WATCHDOG_WAIT_S=0 "$leftovers" "$id" 2>/dev/null; then
  echo "FAIL: a watchdog past the wait was not reported"; fail=1
else
  echo "ok   a watchdog past the wait fails the check"
fi
all_gone && echo "ok   the stuck watchdog was ended" || { echo "FAIL: the stuck watchdog still runs"; kill -KILL "$started"; fail=1; }
finish

# --- Whole runs of scripts/test-run. The command reports its run id, leaves a
# sleeper in a session of its own (none with "clean"), then ends as told.
cat >"$tmp/command" <<'COMMAND'
#!/usr/bin/env bash
# command straggler|clean exit|fail|wait
[[ $1 == straggler ]] && setsid sleep 600 </dev/null >/dev/null 2>&1 &
echo "$HV_TEST_RUN"
case $2 in
  exit) exit 0 ;;
  fail) exit 3 ;;
  *) exec sleep 600 ;;
esac
COMMAND
chmod +x "$tmp/command"

# One run: "$1" what the command leaves, "$2" how it ends, "$3" the signal the
# run gets once its command is under way (none: it ends by itself), "$4" the
# status wanted of test-run (empty: any).
run_case() {
  local leaves=$1 ends=$2 signal=$3 want=$4 name="$1 $2 ${3:-ended}" rc run_id
  # Its own session, and Ctrl-C not ignored: a background start would ignore it.
  start_locked setsid perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV or exit 127' \
    "$test_run" "$tmp/command" "$leaves" "$ends"
  if ! read_ready; then echo "FAIL $name: the command did not start"; fail=1; kill -KILL "$started"; finish; return; fi
  run_id=$line
  case $signal in
    INT) kill -INT -- "-$started" ;;  # what Ctrl-C in the terminal sends: the whole group
    "") ;;
    *) kill "-$signal" "$started" ;;
  esac
  wait "$started"
  rc=$?
  exec {ready}>&-
  if [[ -n "$want" && $rc -ne $want ]]; then echo "FAIL $name: test-run gave $rc, wanted $want"; fail=1; fi
  if ! all_gone; then
    echo "FAIL $name: the command or its sleeper still runs"; fail=1
  fi
  local left
  left=$(carriers "$run_id")
  if [[ -n "$left" ]]; then
    echo "FAIL $name: processes of the run left: $left"; kill -KILL $left 2>/dev/null; fail=1
  else
    echo "ok   $name: nothing of the run left (test-run gave $rc)"
  fi
}

# The runs go side by side, each in a folder of its own.
cases=("clean exit '' 0" "clean fail '' 3"
  "straggler exit '' 1"  # the command passed, but a straggler fails the run
  "straggler fail '' 1"
  "straggler wait TERM ''" "straggler wait INT ''"
  "straggler wait KILL ''")  # no trap runs: the guard ends the run
runs=()
for i in "${!cases[@]}"; do
  eval "set -- ${cases[$i]}"
  (box="$tmp/run$i" && mkdir "$box" && fail=0 && run_case "$@" && exit "$fail") &
  runs+=($!)
done
for run in "${runs[@]}"; do wait "$run" || fail=1; done
exit $fail
