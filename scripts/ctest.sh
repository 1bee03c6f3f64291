#!/usr/bin/env bash
# Runs ctest on build/ headless. Each window test starts a session bus and an
# unlocked keyring of its own (tests/support/run-test.sh), never the user's;
# the data folder the tests see is a fresh one of this run.
#   scripts/ctest.sh [CTEST ARGS...]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-data.XXXXXX")
trap 'rm -rf "$data"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$data"
ctest --test-dir "$top/build" --output-on-failure "$@"
