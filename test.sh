#!/usr/bin/env bash
# Builds Tallyra and runs every test headless: the core, stand-in and window
# tests under ctest (with a private keyring), then a short run of the fuzzers
# under AddressSanitizer and UBSan.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
dbus-run-session -- sh -c '
  echo -n throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  ctest --test-dir "$1/build" --output-on-failure -j"$(nproc)"
' sh "$top"

"$top/scripts/fuzz.sh" 15
