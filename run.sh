#!/usr/bin/env bash
# Builds Tallyra, starts the stand-in calculation server on 127.0.0.1 with a
# demo adviser and clients (or uses the one another ./run.sh started), and
# launches the program pointed at it.
set -euo pipefail
umask 077 # everything made here is private: build/tallyra.ini holds the Basic pair
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The program needs a display: say so before the long build, not after it.
no_display() {
  echo "$1: start ./run.sh from a desktop session," >&2
  echo "or, on a machine without one, under a virtual display:  xvfb-run -a ./run.sh" >&2
  command -v xvfb-run >/dev/null || echo "(xvfb-run comes with Debian's xvfb package: sudo apt-get install xvfb)" >&2
  exit 1
}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  no_display "No display is set (DISPLAY or WAYLAND_DISPLAY)"
fi
if [ -n "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case "$DISPLAY" in
    :*) # a local X server listens on its socket, in the file system or the abstract namespace
      n=${DISPLAY#:}
      n=${n%%.*}
      if [ ! -S "/tmp/.X11-unix/X$n" ] && ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; then
        no_display "The display $DISPLAY cannot be reached"
      fi ;;
    *) if command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; then
         no_display "The display $DISPLAY cannot be reached"
       fi ;;
  esac
fi
# The program, the stand-in and the templates; ./test.sh builds the tests, fuzzers and benchmarks.
"$top/scripts/setup.sh" tallyra tallyra-standin tallyra_templates

demo="$top/build/demo"
mkdir -p "$demo"
chmod 700 "$demo"
# Files an earlier version made readable to others are private too.
chmod go= "$demo"/* "$top/build/tallyra.ini" 2>/dev/null || true
random() { tr -dc "$1" </dev/urandom | head -c "$2" || true; }
if [ ! -f "$demo/standin.ini" ]; then
  # A Basic pair for both sides and a demo password, made once and kept for the next runs.
  cat >"$demo/standin.ini" <<INI
[Auth]
User=$(random 'A-Za-z' 4)
Password=$(random 'a-z' 4)

[Demo]
Email=demo@tallyra.example
Password=$(random 'a-z0-9' 10)
Mailbox=$demo/mailbox.txt
INI
fi
# The value of key $2 in section [$1] of the stand-in's settings.
ini_value() { awk -F= -v s="[$1]" -v k="$2" '/^\[/{in_s=($0==s)} in_s && $1==k {print substr($0, length(k)+2); exit}' "$demo/standin.ini"; }

# One ./run.sh at a time starts or stops the stand-in (standin.lock); each
# holds standin.users while its program runs, and the last to leave stops it.
exec 8>"$demo/standin.lock" 9>"$demo/standin.users"
flock -w 60 8 || { echo "Another ./run.sh is busy starting or stopping the stand-in." >&2; exit 1; }
flock -s 9
standin_pid() {
  local pid
  pid=$(cat "$demo/standin.pid" 2>/dev/null) && kill -0 "$pid" 2>/dev/null \
    && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "tallyra-standin .*--db $demo/standin.db" \
    && echo "$pid"
}
leave() {
  flock -w 60 8 || return 0
  flock -u 9
  if flock -n -x 9; then # nobody else is using it
    local pid
    pid=$(standin_pid) && kill "$pid" 2>/dev/null
    rm -f "$demo/standin.pid"
  fi
  flock -u 8
}
trap leave EXIT

# Starts the stand-in on port $1 (0: any free one); false when it did not come up.
start_standin() {
  setsid "$top/build/server/tallyra-standin" --port "$1" --db "$demo/standin.db" --seed-demo \
    --config "$demo/standin.ini" --log "$demo/requests.jsonl" \
    --write-client-ini "$top/build/tallyra.ini" >"$demo/standin.out" 2>&1 8>&- 9>&- &
  local pid=$!
  for _ in $(seq 1 100); do
    if grep -q '^PORT ' "$demo/standin.out" 2>/dev/null; then
      echo "$pid" >"$demo/standin.pid"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  return 1
}

if standin_pid >/dev/null; then
  port=$(cat "$demo/standin.port")
  echo
  echo "The stand-in another ./run.sh started is still running: this program uses it too."
else
  # The port of the last run, so that a program still open finds the server again.
  port=$(cat "$demo/standin.port" 2>/dev/null || echo 0)
  if ! start_standin "$port"; then
    if [ "$port" != 0 ] && grep -q 'cannot listen' "$demo/standin.out"; then
      echo "Port $port is taken: the stand-in takes another one."
      start_standin 0 || { cat "$demo/standin.out"; exit 1; }
    else
      cat "$demo/standin.out"
      exit 1
    fi
  fi
  port=$(sed -n 's/^PORT //p' "$demo/standin.out")
  echo "$port" >"$demo/standin.port"
fi
flock -u 8
# The demo adviser's own details for the statements of advice, until the adviser changes them in Settings.
if ! grep -q '^\[AdviserDetails\]' "$top/build/tallyra.ini"; then
  cat >>"$top/build/tallyra.ini" <<INI

[AdviserDetails]
Name=Dana Whitfield
Qualifications=CFP
Company=Whitfield Retirement Planning
Address_1=Level 3, 120 Collins Street
Address_2=Melbourne VIC 3000
ContactNumber=03 9000 0000
INI
fi

echo
echo "Stand-in calculation server: http://127.0.0.1:$port (requests logged in $demo/requests.jsonl)"
echo "Demo log-in:  e-mail $(ini_value Demo Email)   password $(ini_value Demo Password)"
echo "Other demo users (same password): admin@tallyra.example, tester@tallyra.example"
echo

"$top/build/tallyra" 8>&-
