#!/usr/bin/env bash
# Builds what it needs (scripts/setup.sh) and writes pictures of the client
# details editor to build/screenshots for a person to look at: the main
# window at each tab of a couple's record (tabN.png), at the client list
# (select.png) and at a new record (create.png). Headless; with
# QT_QPA_PLATFORM=xcb and a DISPLAY they are drawn on that display instead.
#   scripts/screenshots.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$top/build/screenshots"
"$top/scripts/setup.sh" gui_screenshots
data=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-data.XXXXXX")
trap 'rm -rf "$data"' EXIT
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_DATA_HOME="$data" \
    sh "$top/tests/support/run-test.sh" -k "$top/build/tests/gui_screenshots" "$out"
