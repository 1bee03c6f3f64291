#!/usr/bin/env bash
# Builds Tallyra and runs every test headless: the core, stand-in and window
# tests under ctest (with a private keyring), then a short run of the fuzzers
# under AddressSanitizer and UBSan. A failed ctest run still runs the fuzzers,
# and the script fails when either did.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A new compiler warning fails the run, here and in the fuzz build.
export TALLYRA_WERROR=ON
"$top/scripts/setup.sh"

status=0
"$top/scripts/ctest.sh" -j"$(nproc)" || status=$?

"$top/scripts/fuzz.sh" 15 || status=$?
exit "$status"
