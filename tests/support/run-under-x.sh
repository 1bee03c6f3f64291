#!/bin/sh
# run-under-x.sh SECONDS COMMAND [ARGS...]
# Runs COMMAND with the xcb platform on an X server (Xvfb) and a window
# manager of its own, for at most SECONDS. The server and the window manager
# end with it, also when it crashes or runs out of time.
limit=$1
shift
for tool in Xvfb matchbox-window-manager xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "run-under-x: $tool is not installed (scripts/debian-packages.txt)"; exit 1; }
done
dir=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-x.XXXXXX") || exit 1
xpid=
wmpid=
runpid=
cleanup() {
  [ -z "$runpid" ] || kill "$runpid" 2>/dev/null
  [ -z "$wmpid" ] || kill "$wmpid" 2>/dev/null
  [ -z "$xpid" ] || kill "$xpid" 2>/dev/null
  wait
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' HUP INT TERM

# waitfor ALIVE COMMAND...: polls COMMAND for up to 20 s while process ALIVE runs.
waitfor() {
  alive=$1
  shift
  i=0
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    [ "$i" -gt 200 ] && return 1
    kill -0 "$alive" 2>/dev/null || return 1
    sleep 0.1
  done
}

# An X server on a free display, which it picks itself and writes once it
# takes clients, and a window manager on it.
start_x() {
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" 2>>"$dir/xvfb.log" &
  xpid=$!
  waitfor "$xpid" grep -q . "$dir/display" || return 1
  DISPLAY=:$(cat "$dir/display")
  export DISPLAY
  waitfor "$xpid" xprop -root || return 1
  matchbox-window-manager -use_titlebar no >>"$dir/wm.log" 2>&1 &
  wmpid=$!
  waitfor "$wmpid" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}
stop_x() {
  [ -z "$wmpid" ] || kill "$wmpid" 2>/dev/null
  [ -z "$xpid" ] || kill "$xpid" 2>/dev/null
  wait
  wmpid=
  xpid=
}

# Servers started side by side (ctest -j, two clones) can reach for the same
# display, and the one that loses fails: it is put away and started again.
attempt=1
until start_x; do
  stop_x
  if [ "$attempt" -ge 5 ]; then
    echo "run-under-x: no X server and window manager after $attempt tries"
    cat "$dir/xvfb.log" "$dir/wm.log" 2>/dev/null
    exit 1
  fi
  attempt=$((attempt + 1))
  sleep "$attempt"
done

# In the background, so that a signal to this script ends it at once.
QT_QPA_PLATFORM=xcb timeout -k 10 "$limit" "$@" &
runpid=$!
wait "$runpid"
rc=$?
runpid=
exit "$rc"
