#!/usr/bin/env bash
# Builds Tallyra, starts the stand-in calculation server on 127.0.0.1 with a
# demo adviser and clients, and launches the program pointed at it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh"

demo="$top/build/demo"
mkdir -p "$demo"
chmod 700 "$demo"
random() { tr -dc "$1" </dev/urandom | head -c "$2" || true; }
if [ ! -f "$demo/standin.ini" ]; then
  # A Basic pair for both sides and a demo password, made once and kept for the next runs.
  umask 077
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

"$top/build/server/tallyra-standin" --port 0 --db "$demo/standin.db" --seed-demo \
  --config "$demo/standin.ini" --log "$demo/requests.jsonl" \
  --write-client-ini "$top/build/tallyra.ini" >"$demo/standin.out" 2>&1 &
standin=$!
trap 'kill $standin 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q '^PORT ' "$demo/standin.out" 2>/dev/null && break
  kill -0 $standin 2>/dev/null || { cat "$demo/standin.out"; exit 1; }
  sleep 0.1
done
port=$(sed -n 's/^PORT //p' "$demo/standin.out")

echo
echo "Stand-in calculation server: http://127.0.0.1:$port (requests logged in $demo/requests.jsonl)"
echo "Demo log-in:  e-mail $(ini_value Demo Email)   password $(ini_value Demo Password)"
echo "Other demo users (same password): admin@tallyra.example, tester@tallyra.example"
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is set (DISPLAY); start the program from a desktop session." >&2
  exit 1
fi
"$top/build/tallyra"
