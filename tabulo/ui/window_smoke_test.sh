#!/bin/sh
# Starts the real Tabulo on a virtual X display and waits for its window:
# caption "Tabulo ver. 1.0", client area 351 x 184.
#   window_smoke_test.sh PATH_TO_TABULO
# Exits 77 (skipped) when xvfb-run or xwininfo is missing.
tabulo="$1"
for tool in xvfb-run xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool not found (Debian: xvfb, x11-utils)"
    exit 77
  fi
done
if [ ! -x "$tabulo" ]; then
  echo "no executable at $tabulo"
  exit 1
fi

# Xvfb can lose the race with a client that connects at once ("could not
# connect to display"): such a start is tried again, up to three times.
attempt() {
  # The test environment may ask Qt for the offscreen platform; this test needs X.
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 640x480x24" sh -c '
    "$1" &
    pid=$!
    status=1
    tries=0
    while [ $tries -lt 300 ]; do
      if info=$(xwininfo -name "Tabulo ver. 1.0" 2>/dev/null); then
        echo "$info"
        if echo "$info" | grep -q "Width: 351" && echo "$info" | grep -q "Height: 184"; then
          status=0
        else
          echo "the window is not 351 x 184"
        fi
        break
      fi
      if ! kill -0 $pid 2>/dev/null; then
        echo "Tabulo ended before its window appeared"
        break
      fi
      tries=$((tries + 1))
      sleep 0.1
    done
    [ $tries -lt 300 ] || echo "no window \"Tabulo ver. 1.0\" within 30 s"
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    exit $status
  ' sh "$tabulo"
}

for try in 1 2 3; do
  output=$(attempt 2>&1)
  status=$?
  echo "$output"
  case "$output" in
    *"could not connect to display"*) echo "(X server not ready; start $try of 3)" ;;
    *) exit $status ;;
  esac
done
exit $status
