#!/usr/bin/env bash
# Runs ctest on build/ headless, with a private session bus and a fresh,
# unlocked keyring of its own (never the user's), so that runs side by side
# or after an earlier run do not meet each other's keyring.
#   scripts/ctest.sh [CTEST ARGS...]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-keyring.XXXXXX")
trap 'rm -rf "$data"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$data"
dbus-run-session -- sh -c '
  echo -n throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  dir=$1; shift
  ctest --test-dir "$dir/build" --output-on-failure "$@"
' sh "$top" "$@"
