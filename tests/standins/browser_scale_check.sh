#!/usr/bin/env bash
# The browser stand-in on a display at 200 % (run through with-xvfb -dpi 192):
# it draws in the display's scale, as the program whose page it shows does, so
# its window of 1024 x 700 takes 2048 x 1400 of the display's pixels (at 100 %
# the page was drawn half as large as the window around it).
# Usage: browser_scale_check.sh <browser build folder>
set -uo pipefail
export QT_QPA_PLATFORM=xcb  # a real X window, whatever the test run sets for widget tests
browser_src="$1"
. "$(dirname "$0")/check_lib.sh"

"$browser_src/cefclientbasic" --no-render --bridge ws://127.0.0.1:1/ --frame-log "$work/frames.log" &
pid=$!
pids+=("$pid")
id=""
found() { id=$(find_window CEFCLIENT cefclientbasic "$pid"); }
if wait_until found; then
  size=$(xwininfo -id "$id" | awk '/^ +Width:/ {w = $2} /^ +Height:/ {h = $2} END {print w "x" h}')
  expect_eq "the window in the display's scale" 2048x1400 "$size"
else
  fail "no CEFCLIENT window for pid $pid"
fi

verdict
