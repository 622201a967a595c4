#!/bin/sh
# Starts the local back end from its own folder; exec keeps the pid the caller sees.
# The folder without running dirname: one process less on every start.
case "$0" in */*) here=${0%/*} ;; *) here=. ;; esac
here=$(cd "$here" && pwd)
exec "$here/wardline-backend" --dir "$here" "$@"
