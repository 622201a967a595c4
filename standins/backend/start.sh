#!/bin/sh
# Starts the local back end from its own folder; exec keeps the pid the caller sees.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/wardline-backend" --dir "$here" "$@"
