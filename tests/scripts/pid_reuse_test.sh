#!/usr/bin/env bash
# A number freed by a run's process and taken by another one before the end is
# sent: neither the watchdog's sweep nor scripts/leftovers may hit the new
# process. Each case runs pid_reuse_probe as the first process of a pid
# namespace of its own (with a user namespace, so no privilege is needed),
# where the next number handed out can be chosen; everything the case starts
# ends with it.
#   pid_reuse_test.sh PROBE LEFTOVERS
# Exits 77 (skipped) where user namespaces are switched off.
set -u
probe="$1"
leftovers="$2"
private=(unshare --user --map-root-user --pid --fork --kill-child --mount-proc)
if ! "${private[@]}" true 2>/dev/null; then
  echo "skipped: no private pid namespace here (user namespaces are off), so no number can be handed out again"
  exit 77
fi
fail=0
"${private[@]}" "$probe" watchdog || fail=1
"${private[@]}" "$probe" leftovers "$leftovers" || fail=1
exit "$fail"
