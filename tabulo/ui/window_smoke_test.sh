#!/bin/sh
# Starts the real Tabulo on a virtual X display and waits for its window:
# caption "Tabulo ver. 1.0", client area 351 x 184.
#   window_smoke_test.sh PATH_TO_TABULO
# Exits 77 (skipped) when Xvfb or xwininfo is missing.
#
# Xvfb picks a free display itself and names it on a pipe once it accepts
# connections (-displayfd), so the test waits for exactly that. (xvfb-run -a
# guessed a display number from lock files, which a second X server started
# at the same moment could take; the client then found no server there.)
tabulo="$1"
for tool in Xvfb xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool not found (Debian: xvfb, x11-utils)"
    exit 77
  fi
done
if [ ! -x "$tabulo" ]; then
  echo "no executable at $tabulo"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tabulo_smoke.$$-XXXXXX") || exit 1
xvfb=
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# Blocks until Xvfb writes its display number, or ends without one.
read -r number < "$work/display"
case "$number" in
  '' | *[!0-9]*)
    echo "Xvfb did not start:"
    cat "$work/xvfb.log"
    exit 1 ;;
esac
export DISPLAY=":$number"

# The test environment may ask Qt for the offscreen platform; this test needs X.
QT_QPA_PLATFORM=xcb "$tabulo" &
app=$!
tries=0
while [ $tries -lt 300 ]; do
  if info=$(xwininfo -name "Tabulo ver. 1.0" 2>/dev/null); then
    echo "$info"
    if echo "$info" | grep -q "Width: 351" && echo "$info" | grep -q "Height: 184"; then
      exit 0
    fi
    echo "the window is not 351 x 184"
    exit 1
  fi
  if ! kill -0 "$app" 2>/dev/null; then
    echo "Tabulo ended before its window appeared"
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
echo "no window \"Tabulo ver. 1.0\" within 30 s"
exit 1
