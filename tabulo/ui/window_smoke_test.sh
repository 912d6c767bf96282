#!/bin/sh
# The real Tabulo on an X display (run by common/testing/with_xvfb.sh):
# its window appears with the caption "Tabulo ver. 1.0" and a client area
# of 351 x 184.
#   window_smoke_test.sh PATH_TO_TABULO
# Exits 77 (skipped) when xwininfo is missing.
tabulo="$1"
if ! command -v xwininfo >/dev/null 2>&1; then
  echo "skipped: xwininfo not found (Debian: x11-utils)"
  exit 77
fi
if [ ! -x "$tabulo" ]; then
  echo "no executable at $tabulo"
  exit 1
fi

app=
trap '[ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null' EXIT
trap 'exit 1' INT TERM

"$tabulo" &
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
