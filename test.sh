#!/usr/bin/env bash
# Builds Tallyra and runs every test headless: the core, stand-in and window
# tests under ctest (with a private keyring), then a short run of the fuzzers
# under AddressSanitizer and UBSan.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh"

"$top/scripts/ctest.sh" -j"$(nproc)"

"$top/scripts/fuzz.sh" 15
