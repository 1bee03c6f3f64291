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

# waitfor WHAT COMMAND...: polls COMMAND for up to 20 s.
waitfor() {
  what=$1
  shift
  i=0
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    if [ "$i" -gt 200 ]; then
      echo "run-under-x: waited in vain for $what"
      cat "$dir/xvfb.log" "$dir/wm.log" 2>/dev/null
      exit 1
    fi
    sleep 0.1
  done
}

# The server picks a free display itself and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!
waitfor "the X server to start" grep -q . "$dir/display"
DISPLAY=:$(cat "$dir/display")
export DISPLAY
matchbox-window-manager -use_titlebar no >"$dir/wm.log" 2>&1 &
wmpid=$!
waitfor "the window manager to start" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# In the background, so that a signal to this script ends it at once.
QT_QPA_PLATFORM=xcb timeout -k 10 "$limit" "$@" &
runpid=$!
wait "$runpid"
rc=$?
runpid=
exit "$rc"
