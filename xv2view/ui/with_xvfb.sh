#!/bin/sh
# Runs a command on a virtual X display of its own: starts Xvfb on a free
# display number, waits until Xvfb says (through -displayfd) that it takes
# clients, runs COMMAND with DISPLAY set and Qt on X (xcb), then stops Xvfb.
#   with_xvfb.sh COMMAND [ARG...]
# Exits with COMMAND's status, or 77 (skipped) when Xvfb is not installed.
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "skipped: Xvfb not found (Debian: xvfb)"
  exit 77
fi
tmp=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
mkfifo "$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
# The number comes once the server accepts clients; end of file if it failed.
read -r number <"$tmp/display"
if [ -z "$number" ]; then
  echo "Xvfb did not start:"
  cat "$tmp/xvfb.log"
  exit 1
fi
mkdir -m 700 "$tmp/runtime"
DISPLAY=":$number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp/runtime" "$@"
