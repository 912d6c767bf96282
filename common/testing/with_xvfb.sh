#!/bin/sh
# Runs a command on a virtual X display of its own: starts Xvfb on a free
# display number, waits until Xvfb says (through -displayfd) that it takes
# clients, runs COMMAND with DISPLAY set and Qt on X (xcb), then stops Xvfb.
#   with_xvfb.sh COMMAND [ARG...]
# Exits with COMMAND's status, or 77 (skipped) when Xvfb is not installed.
#
# -noreset: by default an X server resets when its last client disconnects,
# and a client that connects during the reset is refused ("could not
# connect to display"). A test's short-lived clients (a program's own
# --help, each xwininfo poll) are such last clients, so the next program
# started could fail now and then.
# -nolisten unix: the server listens on its abstract socket only, which no
# other process can unlink (an X server starting elsewhere on the machine
# unlinks /tmp/.X11-unix/X<n> while it probes display numbers) and whose
# bind fails outright when the number is taken. Clients (libxcb: Qt,
# xwininfo) try the abstract socket first.
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "skipped: Xvfb not found (Debian: xvfb)"
  exit 77
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/with_xvfb.$$-XXXXXX") || exit 1
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
mkfifo "$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp -nolisten unix \
  3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
# The number comes once the server accepts clients; end of file if it failed.
read -r number <"$tmp/display"
case "$number" in
  '' | *[!0-9]*)
    echo "Xvfb did not start:"
    cat "$tmp/xvfb.log"
    exit 1 ;;
esac
mkdir -m 700 "$tmp/runtime"
DISPLAY=":$number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp/runtime" "$@"
