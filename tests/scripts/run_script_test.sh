#!/usr/bin/env bash
# The run command as a person meets it: before the build it says that it
# builds, once the program is up it says so and that Ctrl+C ends it, and Ctrl+C
# ends the program. The build, the layout and the program are stand-ins here
# (on PATH and in a copy of the checkout's scripts/), so only the script's own
# steps run.
#   run_script_test.sh RUN_SCRIPT
set -u
run_script="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bound=60  # seconds any one wait may take on a loaded machine before it fails
fail=0

root="$tmp/root"
mkdir -p "$root/scripts" "$tmp/bin"
cp "$run_script" "$root/scripts/run"
printf '#!/bin/sh\nexit 0\n' >"$root/scripts/install-deps"
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/cmake"
printf '#!/bin/sh\necho "wardline: phony"\n' >"$tmp/bin/ninja"
# The program: it gives its pid through a FIFO, then waits to be ended.
mkfifo "$tmp/program"
cat >"$root/scripts/layout-program" <<'LAYOUT'
#!/bin/sh
mkdir -p "$2/server"
printf '#!/bin/sh\nexit 0\n' >"$2/server/wardline-backend"
printf '#!/bin/sh\nexit 0\n' >"$2/server/omnel-cloud-standin"
cat >"$2/wardline" <<PROGRAM
#!/bin/sh
echo \$\$ >"$PROGRAM_FIFO"
exec sleep 600
PROGRAM
chmod +x "$2/wardline" "$2/server/wardline-backend" "$2/server/omnel-cloud-standin"
LAYOUT
chmod +x "$root/scripts/"* "$tmp/bin/"*
mkdir -p "$root/build/release/vms-client/Wardline/shell"
printf '#!/bin/sh\nexit 0\n' >"$root/build/release/vms-client/Wardline/shell/wardline"
chmod +x "$root/build/release/vms-client/Wardline/shell/wardline"

# The script's own lines come through a FIFO, read as they are written.
mkfifo "$tmp/said"
exec {said}<>"$tmp/said"
exec {program}<>"$tmp/program"
# A session of its own, and Ctrl-C not ignored (a background start ignores it).
PATH="$tmp/bin:$PATH" DISPLAY=:99 PROGRAM_FIFO="$tmp/program" \
  setsid perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV or exit 127' "$root/scripts/run" 2>"$tmp/said" >/dev/null &
started=$!

next_line() { read -r -t "$bound" -u "$said" line; }
if next_line && [[ "$line" == "run: building the program"* ]]; then
  echo "ok   it says that it builds before the build"
else
  echo "FAIL: the first line is not the build's: ${line:-nothing}"; fail=1
fi
program_pid=
if read -r -t "$bound" -u "$program" program_pid && next_line && [[ "$line" == "run: the program has started;"*"Ctrl+C"* ]]; then
  echo "ok   it says the program has started and that Ctrl+C ends it"
else
  echo "FAIL: no line that the program has started: ${line:-nothing}"; fail=1
fi
kill -INT -- "-$started"  # what Ctrl-C in the terminal sends: the whole group
wait "$started"
if [[ -z "$program_pid" ]]; then
  echo "FAIL: the program never started"; fail=1
elif kill -0 "$program_pid" 2>/dev/null; then
  echo "FAIL: Ctrl+C left the program running"; kill -KILL "$program_pid"; fail=1
else
  echo "ok   Ctrl+C ended the program"
fi
exit $fail
