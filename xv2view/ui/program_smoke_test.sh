#!/bin/sh
# The real xv2view on an X display (see with_xvfb.sh): --help and --version
# work, a wrong option exits 2, and started on a text dictionary the window
# appears with the title that says its key index was built in memory.
#   program_smoke_test.sh PATH_TO_XV2VIEW DICTIONARY.txt
xv2view="$1"
dictionary="$2"
fail() {
  echo "FAIL: $*"
  exit 1
}
"$xv2view" --help | grep -q "^Usage: xv2view \[FILE\]" || fail "--help"
"$xv2view" --version | grep -Eq "^xv2view [0-9]+\.[0-9]+" || fail "--version"
"$xv2view" -V | grep -Eq "^xv2view [0-9]+\.[0-9]+" || fail "-V"
"$xv2view" --no-such-option >/dev/null 2>&1
[ $? -eq 2 ] || fail "a wrong option does not exit 2"
# Without a display: one line naming xv2tool, exit 2 (no abort in Qt).
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$xv2view" "$dictionary" 2>&1)
[ $? -eq 2 ] || fail "without a display the exit status is not 2"
case "$message" in
  "xv2view: the viewer needs a display"*xv2tool*) ;;
  *) fail "without a display: $message" ;;
esac
command -v xwininfo >/dev/null 2>&1 || { echo "skipped: xwininfo not found (Debian: x11-utils)"; exit 77; }

home=$(mktemp -d)
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home" "$xv2view" "$dictionary" &
pid=$!
name=$(basename "$dictionary")
title="$name (UTF-8 text, key index built in memory, no file written) — xv2view"
tries=0
while [ $tries -lt 300 ]; do
  if xwininfo -name "$title" >/dev/null 2>&1; then
    echo "window \"$title\" is up"
    exit 0
  fi
  kill -0 $pid 2>/dev/null || fail "xv2view ended before its window showed the dictionary"
  tries=$((tries + 1))
  sleep 0.1
done
fail "no window \"$title\" within 30 s"
