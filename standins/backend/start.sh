#!/bin/sh
# Starts the local back end from its own folder; exec keeps the pid the caller sees.
# The cloud stand-in, when the folder holds it, starts first and ends with this
# process (the back end after the exec), so ending the back end ends both.
# The folder without running dirname: one process less on every start.
case "$0" in */*) here=${0%/*} ;; *) here=. ;; esac
here=$(cd "$here" && pwd)
if [ -x "$here/omnel-cloud-standin" ]; then
  "$here/omnel-cloud-standin" --dir "$here" --parent $$ &
fi
exec "$here/wardline-backend" --dir "$here" "$@"
